#pragma once

/** Marks a function whose loops vectorise, to be compiled once more for each wider vector unit
    (AVX2, AVX-512) and picked at load time for the processor it runs on. The loops only add,
    multiply, divide, take square roots and compare, which round the same at any width, so every
    version computes the same bits. Where the toolchain cannot pick at load time it does nothing. */
#if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__)) && defined (__linux__)
 #define DUVO_WIDE_VECTORS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define DUVO_WIDE_VECTORS
#endif
