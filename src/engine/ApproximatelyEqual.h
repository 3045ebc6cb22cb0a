#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/** Float comparison with an absolute tolerance of the smallest normal value and a relative
    tolerance of epsilon against the larger magnitude.

    JUCE 7.0.5's own approximatelyEqual scales by max (a, b) rather than by the larger
    magnitude, so two close negative numbers never compare equal there; this is the form
    later JUCE versions use.
*/
template <typename Type>
bool approximatelyEqual (Type a, Type b) noexcept
{
    if (a == b)
        return true;

    if (! std::isfinite (a) || ! std::isfinite (b))
        return false;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<Type>::min()
           || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}
