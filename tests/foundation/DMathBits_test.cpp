/*
 * Checks eight DMath functions bit for bit against recorded tables. Each row's argument bits are
 * turned into floats and the function is called; the result's bits must equal the recorded ones
 * exactly, and a mismatch prints the arguments in hex float.
 */
#include <gtest/gtest.h>

#include <ios>

#include "foundation/DMathTrig.h"
#include "tests/foundation/dmath_bits_table.h"
#include "tests/foundation/dmath_ulp.h"

namespace mirel {
namespace {

using dmath_bits::BinaryBits;
using dmath_bits::UnaryBits;
using testing_dmath::BitsOf;
using testing_dmath::FromBits;

// The array-reference parameter deduces N, so each table is walked whole without a separate count.
template <size_t N>
void ExpectBits(const char* name, float (*f)(float), const UnaryBits (&table)[N]) {
    for (const UnaryBits& row : table) {
        EXPECT_EQ(BitsOf(f(FromBits(row.x))), row.result)
            << name << "(" << std::hexfloat << FromBits(row.x) << ")";
    }
}

// The two-argument overload serves atan2 and pow, whose rows hold both arguments' bits.
template <size_t N>
void ExpectBits(const char* name, float (*f)(float, float), const BinaryBits (&table)[N]) {
    for (const BinaryBits& row : table) {
        EXPECT_EQ(BitsOf(f(FromBits(row.a), FromBits(row.b))), row.result)
            << name << "(" << std::hexfloat << FromBits(row.a) << ", " << FromBits(row.b) << ")";
    }
}

TEST(DMathBits, FixedArgumentsGiveTheRecordedBits) {
    ExpectBits("sin", DMathSin, dmath_bits::kSinBits);
    ExpectBits("cos", DMathCos, dmath_bits::kCosBits);
    ExpectBits("tan", DMathTan, dmath_bits::kTanBits);
    ExpectBits("acos", DMathAcos, dmath_bits::kAcosBits);
    ExpectBits("asin", DMathAsin, dmath_bits::kAsinBits);
    ExpectBits("atan", DMathAtan, dmath_bits::kAtanBits);
    ExpectBits("atan2", DMathAtan2, dmath_bits::kAtan2Bits);
    ExpectBits("pow", DMathPow, dmath_bits::kPowBits);
}

}  // namespace
}  // namespace mirel
