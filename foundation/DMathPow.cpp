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

using dmath::PolynomialByHalves;
using dmath::PowerOfTwo;
using dmath::SeriesTable;

constexpr double kLog2E = 0x1.71547652b82fep+0;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// Bits of a double a little above sqrt(1/2). Subtracting them from a positive double's bits
// leaves its binary exponent e in the top bits, such that the rest m is in [0.7109, 1.4219),
// and in the next five bits which of 32 equal steps of those bits holds m (step 18 is the one
// around 1).
constexpr uint64_t kLowMantissaBits = 0x3FE6C00000000000ull;

// For each step, with c its middle: 1 / c rounded to 24 bits (so that m times it is exact),
// and -log2 of that, correctly rounded. The step around 1 has exactly 1 and 0, so that bases
// near 1 keep their relative precision. m times the inverse is within 1/64 of 1.
struct LogRow {
    double inverse, logTwo;
};
constexpr LogRow kLogRows[32] = {{0x1.642c86p+0, -0x1.e7df61b2e23edp-2},
                                 {0x1.5c9882p+0, -0x1.c819d91c72820p-2},
                                 {0x1.555556p+0, -0x1.a8ff99fab991dp-2},
                                 {0x1.4e5e0ap+0, -0x1.8a897eb027b02p-2},
                                 {0x1.47ae14p+0, -0x1.6cb0f45c5ddccp-2},
                                 {0x1.414142p+0, -0x1.4f6fbe9a14f18p-2},
                                 {0x1.3b13b2p+0, -0x1.32bff1d2620d3p-2},
                                 {0x1.3521d0p+0, -0x1.169c06a7938bbp-2},
                                 {0x1.2f684cp+0, -0x1.f5fd8c01b8598p-3},
                                 {0x1.29e412p+0, -0x1.bfc6745e58544p-3},
                                 {0x1.24924ap+0, -0x1.8a898953f695dp-3},
                                 {0x1.1f7048p+0, -0x1.563dc4114f416p-3},
                                 {0x1.1a7b96p+0, -0x1.22dadb72090e4p-3},
                                 {0x1.15b1e6p+0, -0x1.e0b1af47da109p-4},
                                 {0x1.111112p+0, -0x1.7d605d9f9a247p-4},
                                 {0x1.0c9714p+0, -0x1.1bb314bc1250dp-4},
                                 {0x1.084210p+0, -0x1.773935884e226p-5},
                                 {0x1.041042p+0, -0x1.743f41d467d22p-6},
                                 {1.0, 0.0},
                                 {0x1.f07c20p-1, 0x1.6bad2043a8791p-5},
                                 {0x1.e1e1e2p-1, 0x1.663f6e3b3cbb2p-4},
                                 {0x1.d41d42p-1, 0x1.08c587b8a8459p-3},
                                 {0x1.c71c72p-1, 0x1.5c01a22e68f24p-3},
                                 {0x1.bacf92p-1, 0x1.acf5de2afc49ap-3},
                                 {0x1.af286cp-1, 0x1.fbc16a1ed20a6p-3},
                                 {0x1.a41a42p-1, 0x1.2440796db68c3p-2},
                                 {0x1.99999ap-1, 0x1.49a7834b7d429p-2},
                                 {0x1.8f9c18p-1, 0x1.6e22207523f6dp-2},
                                 {0x1.861862p-1, 0x1.91bba6c447dcfp-2},
                                 {0x1.7d05f4p-1, 0x1.b47ebfcfdd47ap-2},
                                 {0x1.745d18p-1, 0x1.d6753b2085b50p-2},
                                 {0x1.6c16c2p-1, 0x1.f7a85434872d2p-2}};

// log2(e) (-1)^n / (n + 1) for n = 0 .. N - 1: log2(1 + r) / r as a series in r.
template <int N>
constexpr SeriesTable<N> LogTwoSeries() {
    SeriesTable<N> table{};
    for (int n = 0; n < N; ++n) table.c[n] = (n % 2 ? -kLog2E : kLog2E) / (n + 1.0);
    return table;
}

// log2(1 + r) = r Q(r) for |r| <= 1/64: the series up to r^7 leaves less than r^7 / 8 < 3e-14
// relative.
constexpr auto kLogTwo = LogTwoSeries<7>();

// log2(a) for a positive finite double a = m 2^e: e + log2(1 / inverse) + log2(m inverse)
// with the row of m's step.
double LogTwo(double a) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const uint64_t offset = bits - kLowMantissaBits;
    const int64_t exponent = static_cast<int64_t>(offset) >> 52;
    const LogRow& row = kLogRows[(offset >> 47) & 31];
    const uint64_t mantissaBits = bits - (static_cast<uint64_t>(exponent) << 52);
    double m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const double r = m * row.inverse - 1.0;
    return (static_cast<double>(exponent) + row.logTwo) + r * PolynomialByHalves(kLogTwo, r);
}

// 2^(j / 32) for j = 0 .. 31, correctly rounded.
constexpr double kPowersOfTwo32[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};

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

// 2^f for |f| <= 1/64: the series up to f^4 leaves less than (ln 2 / 64)^5 / 5! < 2e-12.
constexpr auto kPowerOfTwo = PowerOfTwoSeries<5>();

// 2^y for y in [-152, 129]: with k the nearest integer to 32 y, 2^(k >> 5) times the table's
// 2^((k & 31) / 32) times 2^f for the rest f = y - k / 32, which the subtraction gives exactly.
double ExpTwo(double y) {
    // Adding 1.5 2^47 leaves k in the low bits of the sum, whose last place is 1/32.
    const double shifted = y + 0x1.8p47;
    uint64_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const auto k = static_cast<int32_t>(static_cast<uint32_t>(shiftedBits));
    const double f = y - (shifted - 0x1.8p47);
    return kPowersOfTwo32[k & 31] * PolynomialByHalves(kPowerOfTwo, f) * PowerOfTwo(k >> 5);
}

// 2^(b log2 a) for a positive finite a and a finite b. Beyond [-152, 129] every power rounds
// to 0 or infinity in float; the clamp keeps the scale a normal double.
inline double PositivePower(float a, float b) {
    const double y = static_cast<double>(b) * LogTwo(a);
    return ExpTwo(y < -152.0 ? -152.0 : y > 129.0 ? 129.0 : y);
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
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The common case, b = 0 and a = 1 included (both give exactly 1).
    if (a > 0.0f && a < kInfinity && std::fabs(b) < kInfinity)
        return static_cast<float>(PositivePower(a, b));
    if (b == 0.0f || a == 1.0f) return 1.0f;
    if (a != a || b != b) return a + b;
    const Parity parity = ParityOf(b);
    const bool negative = std::signbit(a);
    const float magnitude = std::fabs(a);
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
    } else if (b == kInfinity || b == -kInfinity) {
        power = (magnitude < 1.0f) == (b < 0.0f) ? kInfinity : 0.0;
    } else {
        power = PositivePower(magnitude, b);
    }
    return static_cast<float>(negative && parity == Parity::kOdd ? -power : power);
}

}  // namespace mirel
