#pragma once

/** Marks a function whose loops vectorise, to be compiled once more for each wider vector unit
    (AVX2, AVX-512) and picked at load time for the processor it runs on. The loops only add,
    multiply, divide, take square roots and compare, which round the same at any width, so every
    version computes the same bits. Where the toolchain cannot pick at load time it does nothing.

    Not under ThreadSanitizer: the picking code runs while the program is still being loaded,
    before that sanitizer's runtime exists, and its instrumentation would crash there. */
#if defined(__SANITIZE_THREAD__)
 #define DUVO_WIDE_VECTORS_UNDER_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define DUVO_WIDE_VECTORS_UNDER_SANITIZER 1
 #endif
#endif

// GCC only: clang 14 refuses the attribute on out-of-line member definitions.
#if defined(__GNUC__) && ! defined(__clang__) && (defined(__x86_64__) || defined(__i386__)) && defined(__linux__) \
    && ! defined(DUVO_WIDE_VECTORS_UNDER_SANITIZER)
 #define DUVO_WIDE_VECTORS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define DUVO_WIDE_VECTORS
#endif
