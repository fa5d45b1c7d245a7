#pragma once
// Measures the deterministic float functions (foundation/DMathTrig.h) against long double
// oracles: distances in units in the last place and a loop over seeded arguments.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <string>

namespace mirel::testing_dmath {

// Floats in order as integers, so that neighbours differ by one (+0 and -0 both 0, infinity
// one above the largest float).
inline int64_t Ordered(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int64_t magnitude = bits & 0x7FFFFFFF;
    return (bits & 0x80000000u) ? -magnitude : magnitude;
}

// Two NaNs are no distance apart; a NaN and a number are far.
inline int64_t UlpDistance(float a, float b) {
    if (a != a || b != b) return (a != a && b != b) ? 0 : INT64_MAX;
    const int64_t d = Ordered(a) - Ordered(b);
    return d < 0 ? -d : d;
}

inline float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Long double has 11 more bits than double and the C library computes its long double
// functions to within an ulp of them, so their results rounded to float are the correctly
// rounded ones (but for ties far rarer than these tests could meet).
template <class Ours, class Oracle>
struct Function {
    const char* name;
    Ours ours;
    Oracle oracle;
};

// Runs `count` argument lists from `next` (each a call taking the function) through one
// function; fails on the first result more than one unit from the correctly rounded value and
// records how many were not exact.
template <class Ours, class Oracle, class Next>
void ExpectWithinOneUlp(const Function<Ours, Oracle>& f, int count, Next next) {
    int inexact = 0;
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = next();
        const float ours = f.ours(x, y), want = f.oracle(x, y);
        const int64_t ulps = UlpDistance(ours, want);
        if (ulps > 1) {
            ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ", " << y << ") = " << ours
                          << ", want " << want;
            return;
        }
        inexact += ulps != 0;
    }
    testing::Test::RecordProperty(std::string(f.name) + "_inexact", inexact);
}

}  // namespace mirel::testing_dmath
