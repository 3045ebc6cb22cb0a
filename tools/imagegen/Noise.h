#pragma once

#include <cmath>
#include <cstdint>

/*  Seeded randomness for the image generators: the same seed always gives the same image, on
    every machine, so the committed PNGs can be remade bit for bit.
*/
namespace imagegen
{
/** SplitMix64: small, fast and fully defined by its seed. */
class SeededRandom
{
public:
    explicit SeededRandom (uint64_t seed) noexcept : state (seed) {}

    uint64_t next() noexcept
    {
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double uniform() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }

    /** Standard normal (Box-Muller; the second value of each pair is dropped for simplicity). */
    double gaussian() noexcept
    {
        const auto u1 = 1.0 - uniform(); // (0, 1]: keeps the log finite
        const auto u2 = uniform();
        return std::sqrt (-2.0 * std::log (u1)) * std::cos (6.283185307179586 * u2);
    }

private:
    uint64_t state;
};

/** A repeatable value in [-1, 1] for an integer lattice point. */
inline double latticeValue (int64_t i, int64_t j, uint64_t seed) noexcept
{
    SeededRandom r (seed ^ ((uint64_t) i * 0x9e3779b97f4a7c15ull) ^ ((uint64_t) j * 0xc2b2ae3d27d4eb4full));
    return r.uniform() * 2.0 - 1.0;
}

inline double smooth (double t) noexcept { return t * t * (3.0 - 2.0 * t); }
} // namespace imagegen
