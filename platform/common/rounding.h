#pragma once
// Every rounding to a whole number rounds halves to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0), as the stored scores require.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace t6 {

// Nearest integer, halves to even, saturated to the 64-bit range; NaN gives 0.
inline std::int64_t RoundEven64(double v)
{
    if (std::isnan(v))
        return 0;
    // std::nearbyint follows the current rounding mode, which is
    // round-to-nearest-even unless someone changed it; make sure.
    if (std::fegetround() != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (r >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Nearest integer, halves to even, saturated to the 32-bit range.
inline std::int32_t RoundEven(double v)
{
    const std::int64_t r = RoundEven64(v);
    if (r > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (r < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// A rounded value stored as a 16-bit sample: the low 16 bits, as the device
// records keep them (32768 becomes -32768).
inline std::int16_t ToInt16Wrap(std::int64_t v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

// Truncation toward zero (Pascal's Trunc and div).
inline std::int64_t TruncToward0(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<std::int64_t>(std::trunc(v));
}

}  // namespace t6
