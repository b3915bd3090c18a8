#pragma once
// Small arithmetic helpers of the pipeline's hot path.
#include <cfenv>
#include <cfloat>
#include <cstdint>

namespace t6 {

// num / den rounded to the nearest integer, halves to the even neighbour, in
// exact integer arithmetic (den > 0, |num| well inside the 32-bit range).
// Gives the same result as t6::RoundEven(double(num) / den).
inline std::int32_t DivRoundEven(std::int32_t num, std::int32_t den)
{
    std::int32_t q = num / den;
    std::int32_t r = num % den;
    if (r < 0) {  // make it the floor division: 0 <= r < den
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        q += 1;
    return q;
}

// Nearest integer of v, halves to even, for |v| < 2^51, under the
// round-to-nearest mode (see EnsureRoundToNearest): adding 1.5 x 2^52 leaves
// no bits below the units place, so the addition itself rounds exactly as
// std::nearbyint would, and subtracting it again is exact. This keeps a
// library call out of the per-sample path (std::nearbyint is not inlined
// for the baseline x86-64 target). Without -ffast-math the compiler keeps
// both steps, as they are not an identity in IEEE arithmetic.
static_assert(FLT_EVAL_METHOD == 0, "NearestEven needs double arithmetic without excess precision");
inline double NearestEven(double v)
{
    constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
    return (v + kShift) - kShift;
}

// Makes the floating-point rounding mode round-to-nearest (halves to even),
// as t6::RoundEven does before every value; code that rounds several values
// in a row checks once and then uses NearestEven.
inline void EnsureRoundToNearest()
{
    if (std::fegetround() != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
}

}  // namespace t6
