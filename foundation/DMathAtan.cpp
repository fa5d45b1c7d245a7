// Arc tangents of floats by the rule of DMathTrig.h: double operations only, one rounding.
#include <cmath>

#include "foundation/DMathSeries.h"
#include "foundation/DMathTrig.h"

namespace mirel {

namespace {

using dmath::kHalfPi;
using dmath::kPi;
using dmath::Polynomial;
using dmath::SeriesTable;

constexpr double kQuarterPi = 0x1.921fb54442d18p-1;

// atan(k / 8) for k = 0 .. 8, correctly rounded.
constexpr double kArcTangentOfEighths[9] = {0.0,
                                            0x1.fd5ba9aac2f6ep-4,
                                            0x1.f5b75f92c80ddp-3,
                                            0x1.6f61941e4def1p-2,
                                            0x1.dac670561bb4fp-2,
                                            0x1.1e00babdefeb4p-1,
                                            0x1.4978fa3269ee1p-1,
                                            0x1.700a7c5784634p-1,
                                            kQuarterPi};

// (-1)^n / (2n + 1) for n = 1 .. N: the arc tangent series after its first term.
template <int N>
constexpr SeriesTable<N> ArcTangentSeries() {
    SeriesTable<N> table{};
    for (int n = 1; n <= N; ++n) table.c[n - 1] = (n % 2 ? -1.0 : 1.0) / (2.0 * n + 1.0);
    return table;
}

// atan(d) = d + d z A(z) with z = d^2 <= 1/256: the series up to d^9 leaves less than
// z^5 / 11 < 1e-13 relative.
constexpr auto kArcTangent = ArcTangentSeries<4>();

// atan(t) for t in [0, 1]: atan(c) + atan((t - c) / (1 + t c)) with c the nearest multiple of
// 1/8, which leaves |d| <= 1/16 for the series.
double ArcTangentToOne(double t) {
    const int eighths = static_cast<int>(t * 8.0 + 0.5);
    const double c = eighths * 0.125;
    const double d = (t - c) / (1.0 + t * c);
    const double z = d * d;
    return kArcTangentOfEighths[eighths] + (d + d * z * Polynomial(kArcTangent, z));
}

// atan(t) for t >= 0, infinity included: above 1, atan(t) = pi/2 - atan(1 / t).
double ArcTangent(double t) {
    return t <= 1.0 ? ArcTangentToOne(t) : kHalfPi - ArcTangentToOne(1.0 / t);
}

}  // namespace

float DMathAtan(float x) {
    if (x != x) return x + x;
    const double angle = ArcTangent(std::fabs(static_cast<double>(x)));
    return static_cast<float>(std::signbit(x) ? -angle : angle);
}

float DMathAtan2(float y, float x) {
    if (x != x || y != y) return x + y;
    const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
    // Two zeros make no ratio and have the angle 0; two infinities have a diagonal's angle. The
    // ratio of floats, exact to a rounding, is always a double between 2^-277 and 2^277 or an
    // infinity.
    double angle = ay == 0.0 ? 0.0 : ay == ax ? kQuarterPi : ArcTangent(ay / ax);
    // A negative x, -0 included, mirrors the angle into the left half plane.
    if (std::signbit(x)) angle = kPi - angle;
    return static_cast<float>(std::signbit(y) ? -angle : angle);
}

}  // namespace mirel
