/*
 * Routes the program's heap calls through replacements that add one to a shared atomic total
 * whenever the calling thread has its flag set. Scope sets and clears that flag, and count() reads
 * the total. The operator new and delete forms funnel into four helpers, which count first and
 * then go to a raw allocator that does not count again. Where the C functions are replaced too,
 * that raw layer calls glibc's own entry points. Nothing resets the total, so a caller compares
 * readings taken before and after the work.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <malloc.h>
#endif

// Sanitizers own malloc and free; replacing those would bypass them. Replacing operator new
// and delete on top of malloc is fine with them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define DUVO_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  // The feature test sits in its own nested #if because a preprocessor without __has_feature could
  // not parse it on the same line as the defined() check.
  #define DUVO_SANITIZED_ALLOCATOR 1
 #endif
#endif

#if defined(__GLIBC__) && ! defined(DUVO_SANITIZED_ALLOCATOR)
 // __GLIBC__ comes from the C library's headers, so this test has to stay below the includes.
 #define DUVO_COUNT_MALLOC 1
#else
 #define DUVO_COUNT_MALLOC 0
#endif

namespace
{
thread_local bool counting = false; // trivial, so reading it never allocates
std::atomic<std::int64_t> counted { 0 };

// Relaxed order is enough because the total orders no other data; the addition itself is still
// atomic across threads.
inline void note() noexcept
{
    if (counting)
        counted.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if DUVO_COUNT_MALLOC
// glibc's own entry points, so that the replacements below forward to the real allocator.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        note();
        return __libc_calloc (count, size);
    }

    // One call counts once, whether the block grows in place, moves or is newly made.
    void* realloc (void* block, std::size_t size) noexcept
    {
        note();
        return __libc_realloc (block, size);
    }

    void free (void* block) noexcept
    {
        // Freeing null releases nothing, so it is not counted.
        if (block != nullptr)
            note();

        __libc_free (block);
    }
}

namespace
{
// Calling malloc and free here would reach the replacements above and count twice. This way a new
// and its delete inside a Scope add exactly 2.
void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
void rawFree (void* block) noexcept { __libc_free (block); }
} // namespace
#else
namespace
{
void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
void rawFree (void* block) noexcept { std::free (block); }
} // namespace
#endif

namespace
{
// Counts once per request, before the loop, so retries add nothing and a request that fails still
// counts. A size of 0 becomes 1 because malloc (0) may return null, which would be taken for a
// failure here.
void* allocate (std::size_t size)
{
    note();

    for (;;)
    {
        if (auto* block = rawAllocate (size == 0 ? 1 : size))
            return block;

        // The handler may free memory, install another handler or throw, so it is fetched anew
        // each round; the loop ends with bad_alloc once none is installed.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, a request
    // for 4 is raised to 8.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));

    for (;;)
    {
        void* block = nullptr;

#if defined(_WIN32)
        // Windows' aligned blocks go back through _aligned_free (releaseAligned).
        if ((block = ::_aligned_malloc (size == 0 ? 1 : size, align)) != nullptr)
            return block;
#else
        // posix_memalign's blocks go back through the same free as malloc's.
        if (::posix_memalign (&block, align, size == 0 ? 1 : size) == 0)
            return block;
#endif

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

// Does nothing for null, so deleting a null pointer leaves the total unchanged.
void release (void* block) noexcept
{
    if (block == nullptr)
        return;

    note();
    rawFree (block);
}

void releaseAligned (void* block) noexcept
{
#if defined(_WIN32)
    if (block == nullptr)
        return;

    note();
    ::_aligned_free (block);
#else
    release (block);
#endif
}

} // namespace

//==============================================================================
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// A bad_alloc, or whatever a new handler throws, must end here as null, since an exception leaving
// a noexcept function terminates the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete (void* block) noexcept { release (block); }
void operator delete[] (void* block) noexcept { release (block); }
// The size is not needed: the raw free works from the pointer alone.
void operator delete (void* block, std::size_t) noexcept { release (block); }
void operator delete[] (void* block, std::size_t) noexcept { release (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { release (block); }
void operator delete (void* block, std::align_val_t) noexcept { releaseAligned (block); }
void operator delete[] (void* block, std::align_val_t) noexcept { releaseAligned (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept { releaseAligned (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { releaseAligned (block); }
void operator delete (void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (block); }
void operator delete[] (void* block, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (block); }

//==============================================================================
namespace allocationcounter
{
bool countsMalloc() noexcept { return DUVO_COUNT_MALLOC != 0; }

std::int64_t count() noexcept { return counted.load(); }

Scope::Scope() noexcept { counting = true; }
// The flag is not a depth: an inner Scope ending would also stop counting for an outer one on the
// same thread.
Scope::~Scope() { counting = false; }
} // namespace allocationcounter
