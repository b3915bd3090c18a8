#pragma once
// Small arithmetic helpers of the pipeline's hot path.
#include <cfenv>
#include <cfloat>
#include <cstdint>

namespace t6 {

// Multipliers for exact division by small divisors (see DivRoundEvenSmall):
// ceil(2^36 / d) for d = 0..80 (entry 0 unused).
struct SmallDivisors {
    std::uint64_t magic[81]{};
    std::int32_t offset[81]{};  // ceil(2^22 / d): d x offset >= 2^22 > |num|
    constexpr SmallDivisors()
    {
        for (int d = 1; d <= 80; ++d) {
            magic[d] = ((std::uint64_t{1} << 36) + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
            offset[d] = ((1 << 22) + d - 1) / d;
        }
    }
};
inline constexpr SmallDivisors kSmallDivisors{};

// num / den rounded to the nearest integer, halves to the even neighbour,
// for 1 <= den <= 80 and |num| < 2^22: the pipeline's sums of at most 80
// values of at most 32768 in magnitude, divided by their count. The
// quotient comes from a multiplication: with n = num + d x offset
// (0 < n < 2^23) and m = ceil(2^36 / d) = (2^36 + e) / d, 0 <= e < d,
// n x m / 2^36 = n / d + n x e / (d x 2^36), and n x e < 2^30 keeps the
// error below 1/d, so the floor is n div d. The rounding takes no branch:
// its direction is as good as random. With the remainder r (0 <= r < d),
// q goes up when 2r > d, or 2r = d and q is odd: exactly when
// 2r + (q & 1) > d, as 2r + 1 <= d whenever 2r < d.
inline std::int32_t DivRoundEvenSmall(std::int32_t num, std::int32_t den)
{
    const std::int32_t offset = kSmallDivisors.offset[den];
    const auto n = static_cast<std::uint64_t>(num + den * offset);
    const std::int32_t q = static_cast<std::int32_t>((n * kSmallDivisors.magic[den]) >> 36) - offset;
    const std::int32_t r = num - q * den;
    return q + static_cast<std::int32_t>(2 * r + (q & 1) > den);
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
