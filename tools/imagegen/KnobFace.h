#pragma once

#include "imagegen/Noise.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

/*  The metal knob face, seen from above and lit from the upper left: a brushed cap with a conical
    sheen, a dark ring where the cap meets the skirt, and a raised, rounded skirt out to the rim.
    The disc fills the square; outside it every pixel is fully transparent.

    Everything is a function of the normalised radius r (0 at the centre, 1 at the rim) and the
    angle a (clockwise from 12 o'clock), sampled 4 × 4 times per pixel for smooth edges.
*/
namespace imagegen
{
namespace knob
{
// Radii of the zones, as fractions of the disc's radius.
constexpr double capEdge = 0.735;    // the flat brushed cap ends here ...
constexpr double capBevel = 0.775;   // ... and rounds off down to here
constexpr double ringOuter = 0.815;  // dark ring: the gap between cap and skirt
constexpr double skirtCrest = 0.905; // highest point of the raised skirt
constexpr double skirtEdge = 0.985;  // the skirt has rolled over by here; the rim follows

// Light from the upper left and in front (x right, y down, z towards the viewer).
constexpr double lightX = -0.48, lightY = -0.62, lightZ = 0.62;

constexpr uint64_t brushSeed = 0x6b6e6f62ull;
constexpr double pi = 3.141592653589793;

/** Fine concentric brushing: noise that changes quickly across radii and slowly along them. */
inline double brushed (double r, double a, double discRadiusPixels)
{
    auto ringNoise = [&] (double ringsPerPixel, double arcCell, uint64_t seed) {
        const auto ringPos = r * discRadiusPixels * ringsPerPixel;
        const auto ring = (int64_t) std::floor (ringPos);
        const auto t = smooth (ringPos - (double) ring);

        auto along = [&] (int64_t i) {
            // Lattice cells around each ring, wrapping seamlessly at 12 o'clock.
            const auto radius = juce::jmax (1.0, (double) i / ringsPerPixel);
            const auto cells = juce::jmax ((int64_t) 3, (int64_t) std::llround (2.0 * pi * radius / arcCell));
            const auto pos = (a / (2.0 * pi) + 0.5) * (double) cells;
            const auto j = (int64_t) std::floor (pos);
            const auto u = smooth (pos - (double) j);
            return juce::jmap (u, latticeValue (i, j % cells, seed), latticeValue (i, (j + 1) % cells, seed));
        };

        return juce::jmap (t, along (ring), along (ring + 1));
    };

    return 0.6 * ringNoise (1.3, 60.0, brushSeed)
           + 0.3 * ringNoise (3.0, 25.0, brushSeed + 1)
           + 0.1 * ringNoise (0.25, 140.0, brushSeed + 2);
}

/** Height of the surface (arbitrary units) as a function of r; its slope gives the normals. */
inline double height (double r)
{
    if (r < capEdge)
        return 1.0 - 0.04 * r * r; // the cap is very slightly domed

    const auto capTop = 1.0 - 0.04 * capEdge * capEdge;

    if (r < capBevel)
    {
        const auto t = (r - capEdge) / (capBevel - capEdge);
        return capTop - 0.30 * t * t;
    }

    if (r < ringOuter)
        return capTop - 0.30 - 0.20 * std::sin (pi * (r - capBevel) / (ringOuter - capBevel));

    if (r < skirtCrest)
        return capTop - 0.30 + 0.12 * std::sin (0.5 * pi * (r - ringOuter) / (skirtCrest - ringOuter));

    if (r < skirtEdge)
    {
        const auto t = (r - skirtCrest) / (skirtEdge - skirtCrest);
        return capTop - 0.18 - 0.45 * t * t;
    }

    return capTop - 0.63 - 3.0 * (r - skirtEdge);
}

struct Rgb
{
    double r, g, b;
};

/** The lit colour of the surface at (r, a). */
inline Rgb shade (double r, double a, double discRadiusPixels)
{
    const auto dr = 1.0e-3;
    const auto slope = (height (r + dr) - height (r - dr)) / (2.0 * dr) * 0.11; // relief depth
    const auto dirX = std::sin (a), dirY = -std::cos (a);

    auto nx = -slope * dirX, ny = -slope * dirY, nz = 1.0;
    const auto length = std::sqrt (nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;

    const auto lightLength = std::sqrt (lightX * lightX + lightY * lightY + lightZ * lightZ);
    const auto diffuse = juce::jmax (0.0, (nx * lightX + ny * lightY + nz * lightZ) / lightLength);
    const auto flatDiffuse = lightZ / lightLength;
    auto light = 0.30 + 0.70 * diffuse / flatDiffuse;

    // Brushed metal reflects in a cone: bright and dark sectors that turn with the angle.
    const auto sheen = 0.5 + 0.5 * std::cos (2.0 * (a + 0.62));
    const auto glint = std::pow (0.5 + 0.5 * std::cos (2.0 * (a - 0.95)), 10.0);
    auto metal = 0.68 + 0.20 * sheen + 0.12 * glint + 0.025 * std::cos (6.0 * a + 0.4);

    auto grain = 0.055 * brushed (r, a, discRadiusPixels);

    if (r >= capEdge)
    {
        // The skirt is turned rather than brushed: weaker sheen, finer lines.
        metal = 0.74 + 0.08 * sheen + 0.05 * glint;
        grain *= 0.6;
    }

    // The dark ring: the shadowed gap between the cap and the skirt.
    const auto ring = std::exp (-std::pow ((r - 0.5 * (capBevel + ringOuter)) / 0.016, 2.0));
    // The rim darkens where the skirt turns away from the viewer.
    const auto rim = juce::jlimit (0.0, 1.0, (r - 0.955) / 0.045);

    auto value = metal * light + grain;
    value *= 1.0 - 0.62 * ring;
    value *= 1.0 - 0.45 * rim * rim;

    // A touch of warmth, to sit with the knob body colour beneath.
    return { juce::jlimit (0.0, 1.0, value * 1.000),
             juce::jlimit (0.0, 1.0, value * 0.985),
             juce::jlimit (0.0, 1.0, value * 0.950) };
}
} // namespace knob

/** size × size straight-alpha RGBA pixels, row-major. */
inline std::vector<juce::uint8> makeKnobFace (int size = 512)
{
    constexpr int samples = 4; // per axis, per pixel
    const auto radius = 0.5 * size;
    std::vector<juce::uint8> rgba ((size_t) size * (size_t) size * 4);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double red = 0, green = 0, blue = 0, covered = 0;

            for (int sy = 0; sy < samples; ++sy)
            {
                for (int sx = 0; sx < samples; ++sx)
                {
                    const auto px = x + (sx + 0.5) / samples - radius;
                    const auto py = y + (sy + 0.5) / samples - radius;
                    const auto r = std::sqrt (px * px + py * py) / radius;

                    if (r >= 1.0)
                        continue;

                    const auto c = knob::shade (r, std::atan2 (px, -py), radius);
                    red += c.r;
                    green += c.g;
                    blue += c.b;
                    covered += 1.0;
                }
            }

            auto* p = rgba.data() + ((size_t) y * (size_t) size + (size_t) x) * 4;

            if (covered > 0)
            {
                p[0] = (juce::uint8) juce::roundToInt (255.0 * red / covered);
                p[1] = (juce::uint8) juce::roundToInt (255.0 * green / covered);
                p[2] = (juce::uint8) juce::roundToInt (255.0 * blue / covered);
                p[3] = (juce::uint8) juce::roundToInt (255.0 * covered / (samples * samples));
            }
        }
    }

    return rgba;
}
} // namespace imagegen
