#pragma once
// Small arithmetic helpers of the pipeline's hot path.
#include <cfenv>
#include <cfloat>
#include <cstdint>

#include "core/records/pipeline_state.h"

namespace t6 {

// The constants of every small divisor, d = 1..80 (entry 0 unused).
struct SmallDivisors {
    SmallDivisor d[81]{};
    constexpr SmallDivisors()
    {
        for (int i = 1; i <= 80; ++i)
            d[i] = SmallDivisor::For(i);
    }
};
inline constexpr SmallDivisors kSmallDivisors{};

// num / d.D rounded to the nearest integer, halves to the even neighbour,
// for |num| < 2^22: the pipeline's sums of at most 80 values of at most
// 32768 in magnitude, divided by their count.
//
// With h = D div 2, floor((num + h) / D) is the nearest integer, a half
// rounded up (for an odd D no quotient ends in a half, and
// num + (D - 1) / 2 crosses no multiple of D that num + D / 2 would). A
// half occurs for an even D exactly when D divides num + h; then
// floor((num + h - 1) / D) is one less, and an odd result goes down by one.
// Both floors come from one multiplication: with
// n = num + h + D x Offset (0 < n < 2^24) and Magic = ceil(2^36 / D) =
// (2^36 + e) / D, 0 <= e < D, n x Magic / 2^36 = n / D + n x e / (D x 2^36),
// and n x e < 2^31 keeps the error below 1/D, so the floor is n div D (and
// the same for n - 1 >= 0, whose product is n x Magic - Magic). The offset
// is even, so the biased quotient has the parity of the true one. (The
// biased sum fits 32 bits, so it is widened without a sign.)
inline std::int32_t DivRoundEvenSmall(std::int32_t num, const SmallDivisor& d)
{
    const auto n = static_cast<std::uint64_t>(static_cast<std::uint32_t>(num + d.Bias));
    const std::uint64_t product = n * d.Magic;
    const auto up = static_cast<std::int32_t>(product >> 36);
    const auto below = static_cast<std::int32_t>((product - d.Magic) >> 36);
    return up - d.Offset - ((up ^ below) & up & d.Even);
}

// The same for 1 <= den <= 80.
inline std::int32_t DivRoundEvenSmall(std::int32_t num, std::int32_t den)
{
    return DivRoundEvenSmall(num, kSmallDivisors.d[den]);
}

// num / den rounded to the nearest integer, halves to the even neighbour, in
// exact integer arithmetic (den > 0, |num| well inside the 32-bit range).
// Gives the same result as t6::RoundEven(double(num) / den).
inline std::int32_t DivRoundEven(std::int32_t num, std::int32_t den)
{
    if (den >= 1 && den <= 80 && num > -(1 << 22) && num < (1 << 22))
        return DivRoundEvenSmall(num, den);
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
