/*
 * Checks DMathAtan2 against atan2l, computed in long double and rounded to float. A million seeded
 * argument pairs, drawn from three mixes, must each come within one ULP of it. A table of
 * quadrant, signed-zero, infinity and extreme-magnitude cases must match the expected value, its
 * sign bit and the oracle, and NaN in either argument must give NaN.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "foundation/DMathTrig.h"
#include "tests/foundation/dmath_ulp.h"

namespace mirel {
namespace {

using testing_dmath::FromBits;
using testing_dmath::Function;
using testing_dmath::UlpDistance;

// Widening to long double represents each float input exactly, so the only float rounding left is
// the final cast.
float Atan2Oracle(float y, float x) {
    return static_cast<float>(atan2l(static_cast<long double>(y), static_cast<long double>(x)));
}

// Bundles the name, the function under test and the oracle for the shared one-ULP checker.
const Function<float (*)(float, float), float (*)(float, float)> kAtan2{"atan2", DMathAtan2,
                                                                        Atan2Oracle};

TEST(DMathAtan2, WithinOneUlpOverSeededArguments) {
    // A fixed seed makes every run test the same million pairs.
    std::mt19937 random(20261213);
    // A third uniform in [-1000, 1000]^2; a third with uniform bits among the finite floats of
    // either sign (ratios from 2^-277 to 2^277, denormals among them); a third with y small
    // against x, where the angle lies next to 0 or pi.
    std::uniform_real_distribution<float> moderate(-1000.0f, 1000.0f);
    // The upper bound is the bit pattern of FLT_MAX, so uniform bits up to it cover every
    // non-negative finite float, never infinity or NaN.
    std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFFu);
    std::bernoulli_distribution negative;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), small(-1.0f / 64, 1.0f / 64);
    const auto anyFinite = [&] {
        const float f = FromBits(bits(random));
        return negative(random) ? -f : f;
    };
    // which cycles through 0, 1 and 2, so each mix supplies a third of the pairs.
    int which = 0;
    testing_dmath::ExpectWithinOneUlp(kAtan2, 1000000, [&] {
        switch (which++ % 3) {
        case 0: {
            const float y = moderate(random);
            // y is drawn first, in its own statement, which fixes the order in which random
            // numbers are consumed.
            return std::pair{y, moderate(random)};
        }
        case 1: {
            const float y = anyFinite();
            return std::pair{y, anyFinite()};
        }
        default: {
            const float x = unit(random);
            // y is x times a factor within ±1/64, so |y/x| ≤ 1/64 and the angle lies within about
            // 0.0156 of 0 or ±pi.
            return std::pair{x * small(random), x};
        }
        }
    });
}

TEST(DMathAtan2, QuadrantsZerosAndInfinities) {
    const float inf = std::numeric_limits<float>::infinity();
    // The constants are given to float precision; each case allows one ULP either way.
    const float pi = 3.14159265f, halfPi = 1.57079633f, quarterPi = 0.785398163f;
    const float threeQuarterPi = 2.35619449f;
    struct Case {
        float y, x, want;
    };
    // Each zero's sign is part of the expected value.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-0.0f, 0.0f, -0.0f},
        {0.0f, -0.0f, pi},
        {-0.0f, -0.0f, -pi},
        {0.0f, 1.0f, 0.0f},
        {-0.0f, 1.0f, -0.0f},
        {0.0f, -1.0f, pi},
        {-0.0f, -1.0f, -pi},
        {1.0f, 0.0f, halfPi},
        {1.0f, -0.0f, halfPi},
        {-1.0f, 0.0f, -halfPi},
        {-1.0f, -0.0f, -halfPi},
        {inf, inf, quarterPi},
        {inf, -inf, threeQuarterPi},
        {-inf, inf, -quarterPi},
        {-inf, -inf, -threeQuarterPi},
        {inf, 1.0f, halfPi},
        {-inf, -1.0f, -halfPi},
        {1.0f, inf, 0.0f},
        {-1.0f, inf, -0.0f},
        {1.0f, -inf, pi},
        {-1.0f, -inf, -pi},
        {1.0f, 1.0f, quarterPi},
        {1.0f, -1.0f, threeQuarterPi},
        {-1.0f, -1.0f, -threeQuarterPi},
        {-1.0f, 1.0f, -quarterPi},
        {1e-45f, FLT_MAX, 0.0f},
        {-1e-45f, -FLT_MAX, -pi},
        {FLT_MAX, 1e-45f, halfPi},
        {1e-45f, 1e-45f, quarterPi},
        {1e-45f, -1.0f, pi},
        {3e-45f, 1.0f, 3e-45f},
    };
    for (const Case& c : cases) {
        const float got = DMathAtan2(c.y, c.x);
        // Three checks per case: within one ULP of the table value, the same sign bit, and within
        // one ULP of the oracle; a denormal y over x = 1 must come back as y itself.
        EXPECT_LE(UlpDistance(got, c.want), 1) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << c.y << ", " << c.x;
        EXPECT_LE(UlpDistance(got, Atan2Oracle(c.y, c.x)), 1) << c.y << ", " << c.x;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair with NaN in y, x or both must give NaN, including when paired with infinity or
    // zero.
    for (const auto& [y, x] :
         {std::pair{nan, 1.0f}, {1.0f, nan}, {nan, nan}, {inf, nan}, {nan, -inf}, {0.0f, nan}})
        EXPECT_TRUE(std::isnan(DMathAtan2(y, x))) << y << ", " << x;
}

}  // namespace
}  // namespace mirel
