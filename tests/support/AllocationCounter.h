#pragma once

#include <cstdint>

/** Counts heap allocations and frees made on the calling thread while a Scope is alive.

    The global operator new and delete (every form) are replaced in AllocationCounter.cpp, and,
    with glibc and no sanitizer in the build, malloc, calloc, realloc and free as well, which
    catches JUCE's HeapBlock and friends too. A sanitizer keeps the allocator to itself, so there
    only operator new and delete are counted.
*/
namespace allocationcounter
{
/** True when the C allocation functions are counted too, not only operator new and delete. */
bool countsMalloc() noexcept;

/** Allocations plus frees counted so far, on any thread, inside a Scope. */
std::int64_t count() noexcept;

/** Counts what the current thread allocates or frees during its lifetime. */
struct Scope
{
    Scope() noexcept;
    ~Scope();
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace allocationcounter
