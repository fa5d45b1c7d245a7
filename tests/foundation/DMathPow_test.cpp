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

float PowOracle(float a, float b) {
    return static_cast<float>(powl(static_cast<long double>(a), static_cast<long double>(b)));
}

const Function<float (*)(float, float), float (*)(float, float)> kPow{"pow", DMathPow, PowOracle};

TEST(DMathPow, WithinOneUlpOverSeededArguments) {
    std::mt19937 random(20261214);
    // A quarter: any positive finite base, with an exponent that puts the power anywhere from
    // below the denormals to above the largest float. A quarter: bases within 2^-10 of 1 with
    // exponents up to 2^20, where log2 of the base must be exact relative to its size. A
    // quarter: negative bases with whole exponents. A quarter: plain [0, 10] and [-10, 10].
    std::uniform_int_distribution<uint32_t> bits(1, 0x7F7FFFFFu);
    std::uniform_real_distribution<float> scale(-155.0f, 132.0f);
    std::uniform_real_distribution<float> nearOne(-0x1p-10f, 0x1p-10f);
    std::uniform_real_distribution<float> large(-0x1p20f, 0x1p20f);
    std::uniform_real_distribution<float> negativeBase(-10.0f, -0.1f);
    std::uniform_int_distribution<int> whole(-45, 45);
    std::uniform_real_distribution<float> base(0.0f, 10.0f), exponent(-10.0f, 10.0f);
    int which = 0;
    testing_dmath::ExpectWithinOneUlp(kPow, 1000000, [&] {
        switch (which++ % 4) {
        case 0: {
            const float a = FromBits(bits(random));
            const double log2 = std::log2(static_cast<double>(a));
            const float s = scale(random);
            return std::pair{a, log2 == 0.0 ? s : static_cast<float>(s / log2)};
        }
        case 1: {
            const float a = 1.0f + nearOne(random);
            return std::pair{a, large(random)};
        }
        case 2: {
            const float a = negativeBase(random);
            return std::pair{a, static_cast<float>(whole(random))};
        }
        default: {
            const float a = base(random);
            return std::pair{a, exponent(random)};
        }
        }
    });
}

TEST(DMathPow, SpecialCases) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a, b, want;
    };
    // Each zero's and infinity's sign is part of the expected value; NaN expects NaN.
    const Case cases[] = {
        // b = 0 and a = 1 give 1 whatever the other is.
        {nan, 0.0f, 1.0f},
        {nan, -0.0f, 1.0f},
        {-inf, 0.0f, 1.0f},
        {1.0f, nan, 1.0f},
        {1.0f, inf, 1.0f},
        {1.0f, -inf, 1.0f},
        // Otherwise NaN in, NaN out.
        {nan, 1.0f, nan},
        {2.0f, nan, nan},
        {-1.0f, nan, nan},
        // Zero bases: odd whole exponents keep the sign.
        {0.0f, 3.0f, 0.0f},
        {-0.0f, 3.0f, -0.0f},
        {-0.0f, 2.0f, 0.0f},
        {-0.0f, 0.5f, 0.0f},
        {0.0f, -3.0f, inf},
        {-0.0f, -3.0f, -inf},
        {-0.0f, -2.0f, inf},
        {-0.0f, -0.5f, inf},
        {-0.0f, inf, 0.0f},
        {-0.0f, -inf, inf},
        // Infinite bases.
        {inf, 0.5f, inf},
        {inf, -0.5f, 0.0f},
        {-inf, 3.0f, -inf},
        {-inf, 2.0f, inf},
        {-inf, 0.5f, inf},
        {-inf, -3.0f, -0.0f},
        {-inf, -2.0f, 0.0f},
        {-inf, -0.5f, 0.0f},
        // Infinite exponents: -1 gives 1, the size of |a| against 1 decides.
        {-1.0f, inf, 1.0f},
        {-1.0f, -inf, 1.0f},
        {0.5f, inf, 0.0f},
        {-0.5f, inf, 0.0f},
        {0.5f, -inf, inf},
        {2.0f, inf, inf},
        {-2.0f, inf, inf},
        {2.0f, -inf, 0.0f},
        // Negative finite bases: whole exponents only; from 2^24 on every float is even.
        {-2.0f, 0.5f, nan},
        {-8.0f, 1.0f / 3.0f, nan},
        {-2.0f, 3.0f, -8.0f},
        {-2.0f, -3.0f, -0.125f},
        {-2.0f, 4.0f, 16.0f},
        {-1.0f, 16777217.0f, 1.0f},
        {-1.0f, 16777215.0f, -1.0f},
        {-1.0f, 0x1p30f, 1.0f},
        // Exact powers, the ends of the range and rounding into the denormals.
        {2.0f, 10.0f, 1024.0f},
        {4.0f, 0.5f, 2.0f},
        {10.0f, 2.0f, 100.0f},
        {2.0f, -149.0f, 1e-45f},
        {2.0f, -150.0f, 0.0f},
        {2.0f, -151.0f, 0.0f},
        {2.0f, 127.0f, 0x1p127f},
        {2.0f, 128.0f, inf},
        {-2.0f, 129.0f, -inf},
        {FLT_MAX, 2.0f, inf},
        {FLT_MAX, -1.0f, 0x1p-128f},
        {1e-45f, 1.0f, 1e-45f},
        {1e-45f, -1.0f, inf},
        {1e-45f, 0.5f, 0x1.6a09e6p-75f},
        {FLT_MIN, 0.5f, 0x1p-63f},
        {1.0000001f, 0x1p26f, 2980.9565f},
    };
    for (const Case& c : cases) {
        const float got = DMathPow(c.a, c.b);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << c.a << " ^ " << c.b;
            continue;
        }
        EXPECT_LE(UlpDistance(got, c.want), 1) << c.a << " ^ " << c.b << " = " << got;
        EXPECT_EQ(std::signbit(got), std::signbit(c.want)) << c.a << " ^ " << c.b;
        EXPECT_LE(UlpDistance(got, PowOracle(c.a, c.b)), 1) << c.a << " ^ " << c.b;
    }
}

}  // namespace
}  // namespace mirel
