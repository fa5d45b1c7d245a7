#include "foundation/DMathTrig.h"

#include "tests/foundation/dmath_ulp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

namespace mirel {
namespace {

using testing_dmath::FromBits;
using testing_dmath::Function;
using testing_dmath::UlpDistance;

float SinOracle(float x) { return static_cast<float>(sinl(static_cast<long double>(x))); }
float CosOracle(float x) { return static_cast<float>(cosl(static_cast<long double>(x))); }
float TanOracle(float x) { return static_cast<float>(tanl(static_cast<long double>(x))); }
float AsinOracle(float x) { return static_cast<float>(asinl(static_cast<long double>(x))); }
float AcosOracle(float x) { return static_cast<float>(acosl(static_cast<long double>(x))); }
float AtanOracle(float x) { return static_cast<float>(atanl(static_cast<long double>(x))); }

using OneArgument = float (*)(float);

// A function of one argument in the form the shared loop calls (the second argument unused).
struct Unary {
    OneArgument f;
    float operator()(float x, float) const { return f(x); }
};
using UnaryFunction = Function<Unary, Unary>;

const UnaryFunction kSin{"sin", {DMathSin}, {SinOracle}};
const UnaryFunction kCos{"cos", {DMathCos}, {CosOracle}};
const UnaryFunction kTan{"tan", {DMathTan}, {TanOracle}};
const UnaryFunction kAsin{"asin", {DMathAsin}, {AsinOracle}};
const UnaryFunction kAcos{"acos", {DMathAcos}, {AcosOracle}};
const UnaryFunction kAtan{"atan", {DMathAtan}, {AtanOracle}};

// Feeds one-argument draws to the shared loop.
template <class Next>
void ExpectWithinOneUlp(const UnaryFunction& f, int count, Next next) {
    testing_dmath::ExpectWithinOneUlp(f, count, [&] { return std::pair{next(), 0.0f}; });
}

constexpr int kArguments = 1000000;

TEST(DMathTrig, SineCosineAndTangentWithinOneUlpOverSeededArguments) {
    for (const UnaryFunction* f : {&kSin, &kCos, &kTan}) {
        std::mt19937 random(20261211);
        // A third anywhere among the finite floats (mostly huge), a third in [-1000, 1000], a
        // third a few units from a multiple of pi/2, where the reduction cancels most.
        std::uniform_int_distribution<uint32_t> bits;
        std::uniform_real_distribution<float> moderate(-1000.0f, 1000.0f);
        std::uniform_int_distribution<int> quarter(-(1 << 22), 1 << 22);
        std::uniform_int_distribution<int> nudge(-4, 4);
        int which = 0;
        ExpectWithinOneUlp(*f, kArguments, [&] {
            switch (which++ % 3) {
            case 0: {
                uint32_t b;
                do b = bits(random);
                while ((b & 0x7F800000u) == 0x7F800000u);
                return FromBits(b);
            }
            case 1:
                return moderate(random);
            default: {
                float x = static_cast<float>(quarter(random) * 1.5707963267948966);
                for (int steps = nudge(random); steps != 0; steps += steps < 0 ? 1 : -1)
                    x = std::nextafter(x, steps < 0 ? -FLT_MAX : FLT_MAX);
                return x;
            }
            }
        });
    }
}

TEST(DMathTrig, ArcSineAndArcCosineWithinOneUlpOverSeededArguments) {
    for (const UnaryFunction* f : {&kAsin, &kAcos}) {
        std::mt19937 random(20261211);
        // Half uniform in [-1, 1], half with uniform bits below 1 in magnitude (small arguments
        // and those just under 1 get their share).
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        std::uniform_int_distribution<uint32_t> bits(0, 0x3F800000u);
        std::bernoulli_distribution negative;
        int which = 0;
        ExpectWithinOneUlp(*f, kArguments, [&] {
            if (which++ % 2 == 0) return uniform(random);
            const float x = FromBits(bits(random));
            return negative(random) ? -x : x;
        });
    }
}

TEST(DMathTrig, ArcTangentWithinOneUlpOverSeededArguments) {
    std::mt19937 random(20261212);
    // Half with uniform bits among the finite floats (every magnitude alike), half uniform in
    // [-4, 4], where the reduction's eighths and the switch to 1 / x lie.
    std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFFu);
    std::uniform_real_distribution<float> uniform(-4.0f, 4.0f);
    std::bernoulli_distribution negative;
    int which = 0;
    ExpectWithinOneUlp(kAtan, kArguments, [&] {
        if (which++ % 2 == 0) return uniform(random);
        const float x = FromBits(bits(random));
        return negative(random) ? -x : x;
    });
}

TEST(DMathTrig, EdgeArguments) {
    const float pi = 3.14159265358979f, halfPi = 1.57079632679490f;
    // Zeros, quarter and half turns, the smallest and largest floats, both sides of 2^28
    // (where the reduction changes method), and the floats in [1, 2^28) and in [1, 2^31) closest
    // to a multiple of pi/2 relative to their size.
    const float finite[] = {0.0f,        -0.0f,       halfPi,          -halfPi,        pi,
                            -pi,         2 * pi,      1e-30f,          FLT_MIN,        1e-45f,
                            268435440.f, 268435456.f, 1e10f,           1e30f,          -1e30f,
                            FLT_MAX,     -FLT_MAX,    0x1.4665d2p+25f, 0x1.27a94ap+29f};
    for (const float x : finite) {
        for (const UnaryFunction* f : {&kSin, &kCos, &kTan, &kAtan})
            EXPECT_LE(UlpDistance(f->ours(x, 0.0f), f->oracle(x, 0.0f)), 1) << f->name << " " << x;
    }
    // Zeros keep their sign where the function is odd.
    for (const OneArgument f : {DMathSin, DMathTan, DMathAsin, DMathAtan}) {
        EXPECT_TRUE(std::signbit(f(-0.0f)));
        EXPECT_FALSE(std::signbit(f(0.0f)));
    }
    EXPECT_EQ(DMathCos(0.0f), 1.0f);
    EXPECT_EQ(DMathSin(halfPi), 1.0f);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float x : {nan, -nan, inf, -inf}) {
        for (const OneArgument f : {DMathSin, DMathCos, DMathTan, DMathAsin, DMathAcos})
            EXPECT_TRUE(std::isnan(f(x))) << x;
    }
    EXPECT_TRUE(std::isnan(DMathAtan(nan)));
    EXPECT_EQ(DMathAtan(inf), halfPi);
    EXPECT_EQ(DMathAtan(-inf), -halfPi);

    struct Case {
        float x, want;
    };
    const Case acos[] = {{1.0f, 0.0f},
                         {-1.0f, pi},
                         {0.0f, halfPi},
                         {-0.0f, halfPi},
                         {0.5f, 1.04719755f},
                         {-0.5f, 2.09439510f},
                         {0.99999994f, 3.4526698e-4f}};
    for (const Case& c : acos) EXPECT_LE(UlpDistance(DMathAcos(c.x), c.want), 1) << c.x;
    const Case asin[] = {{1.0f, halfPi},
                         {-1.0f, -halfPi},
                         {0.5f, 0.52359878f},
                         {-0.5f, -0.52359878f},
                         {1e-45f, 1e-45f},
                         {FLT_MIN, FLT_MIN},
                         {0.99999994f, 1.5704510f},
                         {-0.99999994f, -1.5704510f}};
    for (const Case& c : asin) EXPECT_LE(UlpDistance(DMathAsin(c.x), c.want), 1) << c.x;
    const Case atan[] = {{1.0f, 0.78539816f}, {-1.0f, -0.78539816f}, {1e-45f, 1e-45f},
                         {FLT_MAX, halfPi},   {-FLT_MAX, -halfPi},   {0.0625f, 0.062418810f}};
    for (const Case& c : atan) EXPECT_LE(UlpDistance(DMathAtan(c.x), c.want), 1) << c.x;
    for (const float x : {1.0000001f, -1.0000001f, 2.0f, FLT_MAX}) {
        EXPECT_TRUE(std::isnan(DMathAcos(x))) << x;
        EXPECT_TRUE(std::isnan(DMathAsin(x))) << x;
    }
}

}  // namespace
}  // namespace mirel
