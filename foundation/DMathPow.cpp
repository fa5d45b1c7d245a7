// Powers of floats by the rule of DMathTrig.h: 2^(b log2 a) with double operations only and
// one rounding to float; the special cases as the C library's powf has them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "foundation/DMathSeries.h"
#include "foundation/DMathTrig.h"

namespace mirel {

namespace {

using dmath::Polynomial;
using dmath::PowerOfTwo;
using dmath::SeriesTable;

constexpr double kSqrtTwo = 0x1.6a09e667f3bcdp+0;
constexpr double kTwoOverLn2 = 0x1.71547652b82fep+1;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// 1 / (2n + 1) for n = 1 .. N: the series of atanh(s) / s - 1 in z = s^2.
template <int N>
constexpr SeriesTable<N> HyperbolicArcTangentSeries() {
    SeriesTable<N> table{};
    for (int n = 1; n <= N; ++n) table.c[n - 1] = 1.0 / (2.0 * n + 1.0);
    return table;
}

// ln(m) = 2 atanh(s) with s = (m - 1) / (m + 1), z = s^2 <= 0.0295 for m in [sqrt(1/2),
// sqrt(2)]: the series up to s^15 leaves less than z^8 / 17 < 4e-14 relative.
constexpr auto kHyperbolicArcTangent = HyperbolicArcTangentSeries<7>();

// ln(2)^n / n! for n = 0 .. N - 1: the series of 2^f = e^(f ln 2).
template <int N>
constexpr SeriesTable<N> PowerOfTwoSeries() {
    SeriesTable<N> table{};
    double term = 1.0;
    for (int n = 0; n < N; ++n) {
        table.c[n] = term;
        term = term * kLn2 / (n + 1.0);
    }
    return table;
}

// 2^f for |f| <= 1/2: the series up to f^11 leaves less than (ln 2 / 2)^12 / 12! < 1e-14.
constexpr auto kPowerOfTwo = PowerOfTwoSeries<12>();

// log2(a) for a positive finite double: a = m 2^e with m in [sqrt(1/2), sqrt(2)), where
// m - 1 and m + 1 are exact.
double LogTwo(double a) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    int exponent = static_cast<int>(bits >> 52) - 1023;
    const uint64_t mantissaBits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    if (m > kSqrtTwo) {
        m *= 0.5;
        ++exponent;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    return exponent + (s + s * z * Polynomial(kHyperbolicArcTangent, z)) * kTwoOverLn2;
}

// 2^y for y in [-152, 129]: 2^n for the nearest integer n, times 2^f for the rest, which the
// subtraction gives exactly.
double ExpTwo(double y) {
    // Adding 1.5 2^52 leaves the nearest integer in the low bits of the sum.
    const double shifted = y + 0x1.8p52;
    uint64_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(shiftedBits));
    const double f = y - (shifted - 0x1.8p52);
    return Polynomial(kPowerOfTwo, f) * PowerOfTwo(n);
}

enum class Parity { kNotInteger, kEven, kOdd };

Parity ParityOf(float b) {
    const float magnitude = std::fabs(b);
    // From 2^24 on every float, infinity included, counts as an even integer.
    if (magnitude >= 0x1p24f) return Parity::kEven;
    const auto whole = static_cast<int32_t>(magnitude);
    if (static_cast<float>(whole) != magnitude) return Parity::kNotInteger;
    return (whole & 1) ? Parity::kOdd : Parity::kEven;
}

}  // namespace

float DMathPow(float a, float b) {
    if (b == 0.0f || a == 1.0f) return 1.0f;
    if (a != a || b != b) return a + b;
    const Parity parity = ParityOf(b);
    const bool negative = std::signbit(a);
    const float magnitude = std::fabs(a);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // A negative finite base has a real power only for whole exponents.
    if (negative && parity == Parity::kNotInteger && magnitude != 0.0f && magnitude != kInfinity)
        return std::numeric_limits<float>::quiet_NaN();
    double power;
    if (magnitude == 1.0f) {
        power = 1.0;  // also (-1)^(+-infinity)
    } else if (magnitude == 0.0f) {
        power = b < 0.0f ? kInfinity : 0.0;
    } else if (magnitude == kInfinity) {
        power = b < 0.0f ? 0.0 : kInfinity;
    } else {
        // Beyond [-152, 129] every power rounds to 0 or infinity in float; the clamp keeps the
        // scale a normal double and turns infinite exponents into those ends.
        const double y = static_cast<double>(b) * LogTwo(magnitude);
        power = ExpTwo(y < -152.0 ? -152.0 : y > 129.0 ? 129.0 : y);
    }
    return static_cast<float>(negative && parity == Parity::kOdd ? -power : power);
}

}  // namespace mirel
