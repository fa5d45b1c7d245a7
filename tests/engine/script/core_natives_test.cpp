/*
 * Checks the script natives for math, strings, the system and Vec3 by evaluating short script
 * sources on a ScriptVM. It then compares the returned object's type and value, and the error
 * reports the run left. The table tests prefix each expression with "return ", clear the reports,
 * evaluate it on one ScriptTask and expect no error report. Other tests compare exact float bits,
 * reported texts and directory strings, and call unitToByte and randomRangeInt directly. Reports
 * are read through textsAt and cleared with clearReports, so each check sees only what was
 * reported since the last clear.
 */
#include "engine/script/core_natives.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "engine/script/script_vm.h"
#include "engine/script/unit_to_byte.h"
#include "engine/script/vec3.h"
#include "tests/engine/script/script_test_support.h"

namespace tessera::test {
namespace {

// gtest builds a new fixture for each test, so each test runs on its own ScriptVM and a class
// declared by one test's script does not reach another test.
class CoreNativesTest : public ScriptTest {
protected:
    ScriptVM vm_;
};

// Marks an expected float to compare within 1e-4 instead of exactly, for trigonometric results
// whose last bits are not the point of the case.
struct Near {
    float value;
};
using Expected = std::variant<int32_t, float, Near, std::u16string>;

// Dispatches on the alternative held: int32_t needs an OT_INTEGER with that value, float an
// OT_FLOAT equal under ==, Near an OT_FLOAT within 1e-4, and a u16string an OT_STRING with that
// text. ASSERT_EQ on the type returns from this helper before the value is read, so a wrong type
// gives one failure rather than a second one on a meaningless value.
void expectValue(const ScriptObject& result, const Expected& expected) {
    if (const auto* i = std::get_if<int32_t>(&expected)) {
        ASSERT_EQ(result.getType(), OT_INTEGER);
        EXPECT_EQ(result.toInt(), *i);
    } else if (const auto* f = std::get_if<float>(&expected)) {
        ASSERT_EQ(result.getType(), OT_FLOAT);
        EXPECT_EQ(result.toFloat(), *f);
    } else if (const auto* n = std::get_if<Near>(&expected)) {
        ASSERT_EQ(result.getType(), OT_FLOAT);
        EXPECT_NEAR(result.toFloat(), n->value, 1e-4);
    } else {
        ASSERT_EQ(result.getType(), OT_STRING);
        EXPECT_EQ(std::u16string(result.asString()), std::get<std::u16string>(expected));
    }
}

// The table pins edge rules. mathRound(2.5) gives 3 and mathRound(-2.5) gives -3, and a non-number
// such as "s" comes back unchanged. mathRoundAngle360 keeps 360 but maps 720.5 to 0.5 and -30 to
// 330, and mathRoundAngle180 keeps -180. strConvert applies the first string as a format to the
// value, so "03" with 7 gives "007" and "-4" with 5 gives "5   ".
TEST_F(CoreNativesTest, ValueTable) {
    struct Case {
        const char16_t* expression;
        Expected expected;
    };
    const Case cases[] = {
        {u"mathRound(2.5)", 3},
        {u"mathRound(-2.5)", -3},
        {u"mathRound(2.49)", 2},
        {u"mathRound(7)", 7},
        {u"mathRound(\"s\")", std::u16string(u"s")},
        // Beyond the integer range the truncation gives what the x86 conversion gives.
        {u"mathRound(mathPow(10, 10))", INT32_MIN},
        {u"mathRound(mathSqrt(-1))", INT32_MIN},
        {u"mathGetAbsolute(-3.5)", 3.5f},
        {u"mathGetAbsolute(-4)", 4},
        {u"mathGetAbsolute(true)", 0},
        {u"mathRoundAngle360(360)", 360.0f},
        {u"mathRoundAngle360(720.5)", 0.5f},
        {u"mathRoundAngle360(-30)", 330.0f},
        {u"mathRoundAngle180(190)", -170.0f},
        {u"mathRoundAngle180(-180)", -180.0f},
        {u"strConvert(\"03\", 7)", std::u16string(u"007")},
        {u"strConvert(\".2\", 1.5)", std::u16string(u"1.50")},
        {u"strConvert(\".2\", 2)", std::u16string(u"02")},
        {u"strConvert(\"-4\", 5)", std::u16string(u"5   ")},
        {u"strConvert(\"\", \"x\")", std::u16string(u"0")},
        // Script text never becomes a conversion of its own.
        {u"strConvert(\"s%n\", 5)", std::u16string(u"5")},
        {u"strConvert(\"%s\", 1.5)", std::u16string(u"1.500000")},
        {u"strConvert(\"1.2.3\", 5)", std::u16string(u"5")},
        {u"mathPow(2, 10)", 1024.0f},
        {u"mathSqrt(16)", 4.0f},
        {u"mathRcp(4)", 0.25f},
        {u"mathSin(90)", Near{1.0f}},
        {u"mathCos(180)", Near{-1.0f}},
        {u"mathTan(45)", Near{1.0f}},
        {u"mathAsin(1)", Near{90.0f}},
        {u"mathAcos(0)", Near{90.0f}},
        {u"mathAtan(1)", Near{45.0f}},
        {u"mathAtan2(1, 0)", Near{90.0f}},
        {u"sysGetDebugTime()", 0},
        {u"Vec3(1, 2, 3).rotateY(90).x", Near{3.0f}},
        {u"Vec3(1, 2, 3).rotateY(90).y", Near{2.0f}},
        {u"Vec3(1, 2, 3).rotateY(90).z", Near{-1.0f}},
        {u"Vec3(1, 0, 0).rotateZ(90).y", Near{1.0f}},
        {u"Vec3(1, 0, 0).rotateZ(90).x", Near{0.0f}},
        {u"Vec3(0, 1, 0).rotateX(90).z", Near{1.0f}},
        {u"Vec3(1, 0, 0).getAngleXZ()", Near{90.0f}},
        {u"Vec3(0, 0, -1).getAngleXZ()", Near{180.0f}},
        {u"Vec3(-1, 0, 0).getAngleXZ()", Near{270.0f}},
        {u"Vec3(0, 1, 0).getAngleY()", Near{270.0f}},
        {u"Vec3(0, -1, 0).getAngleY()", Near{90.0f}},
        {u"Vec3(1, 2, 3).w", 0.0f},
        {u"(function() { local v = Vec3(1, 2, 3); v.w = 9; return v.x + v.y + v.z; })()", 6.0f},
        {u"(function() { local v = Vec3(1, 2, 3); v.y = 5; return v.y; })()", 5.0f},
        {u"Vec3(2).z", 2.0f},
        {u"Vec3(Vec3(4, 5, 6)).y", 5.0f},
        {u"(function() { local v = Vec3(0); v.set(Vec3(1, 2, 3)); return v.z; })()", 3.0f},
        {u"Vec3(3, 4, 0).length()", 5.0f},
        {u"Vec3(3, 4, 12).lengthSq()", 169.0f},
        {u"Vec3(3, 9, 4).lengthXZ()", 5.0f},
        {u"Vec3(3, 9, 4).lengthXZSq()", 25.0f},
        {u"Vec3(0, -2, 0).lengthY()", 2.0f},
        {u"Vec3(0, -2, 0).lengthYSq()", 4.0f},
        {u"Vec3(0, 0, 5).normalize().z", 1.0f},
        {u"(Vec3(1, 2, 3) + Vec3(10, 20, 30)).y", 22.0f},
        {u"(Vec3(1, 2, 3) - Vec3(10, 20, 30)).z", -27.0f},
        {u"(Vec3(1, 2, 3) * 2).z", 6.0f},
        {u"(Vec3(1, 2, 4) / 4).z", 1.0f},
        {u"(-Vec3(1, 2, 3)).x", -1.0f},
        // The mend: a new Vec3 starts zeroed.
        {u"Vec3().x + Vec3().y + Vec3(1, 2).z", 0.0f},
    };
    // One task evaluates every case in turn.
    ScriptTask task(vm_, vm_.root());
    for (const Case& c : cases) {
        // The natives are reached through the script, so each expression becomes a return
        // statement whose value eval hands back.
        const std::u16string source = std::u16string(u"return ") + c.expression;
        // Each char16_t unit is narrowed to a char, which keeps these ASCII sources readable in a
        // failure trace.
        SCOPED_TRACE(std::string(source.begin(), source.end()));
        // Cleared per case so that the error check below sees only the reports of this expression.
        clearReports();
        expectValue(eval(task, source.c_str()), c.expected);
        // This holds for every case, including odd inputs such as mathRound("s"),
        // mathGetAbsolute(true) or strConvert with a string value.
        EXPECT_TRUE(textsAt(PEL_REPORT_ERROR).empty());
    }
}

// The math natives and Vec3's angles run on the foundation's deterministic functions: these
// bits are what every build on every machine gives (a C library's functions may differ in the
// last place, and so may a change of the operation order).
TEST_F(CoreNativesTest, TrigonometryGivesTheRecordedBits) {
    // Each expression is paired with the exact 32-bit pattern its float result must have.
    const struct {
        const char16_t* expression;
        uint32_t bits;
    } cases[] = {
        {u"mathSin(33.3)", 0x3F0C8CC2u},                   // 0.549022794
        {u"mathCos(33.3)", 0x3F55F779u},                   // 0.835807383
        {u"mathTan(33.3)", 0x3F28291Bu},                   // 0.65687722
        {u"mathTan(-89.9)", 0xC40F3DE3u},                  // -572.96698
        {u"mathAsin(0.3)", 0x418BA92Cu},                   // 17.4576035
        {u"mathAcos(-0.7)", 0x43066D50u},                  // 134.427002
        {u"mathAtan(7.5)", 0x42A4CF8Bu},                   // 82.4053574
        {u"mathAtan2(-2.5, -4)", 0xC313FE9Fu},             // -147.994614
        {u"mathPow(1.7, 3.3)", 0x40B85854u},               // 5.76078224
        {u"mathPow(-2, -3)", 0xBE000000u},                 // -0.125
        {u"Vec3(1, 2, 3).rotateX(33.3).y", 0x3CC91580u},   // 0.0245463848
        {u"Vec3(1, 2, 3).rotateY(33.3).x", 0x401EE770u},   // 2.48287582
        {u"Vec3(1, 2, 3).rotateZ(33.3).y", 0x400E1EEDu},   // 2.22063756
        {u"Vec3(1.5, -2, -3).getAngleXZ()", 0x43196F59u},  // 153.434952
        {u"Vec3(1.5, -2, -3).getAngleY()", 0x41F674B3u},   // 30.806982
    };
    ScriptTask task(vm_, vm_.root());
    for (const auto& c : cases) {
        const std::u16string source = std::u16string(u"return ") + c.expression;
        SCOPED_TRACE(std::string(source.begin(), source.end()));
        const ScriptObject result = eval(task, source.c_str());
        ASSERT_EQ(result.getType(), OT_FLOAT);
        // std::bit_cast compares the raw 32 bits, so a result off by one unit in the last place,
        // or -0 in place of 0, fails.
        EXPECT_EQ(std::bit_cast<uint32_t>(result.toFloat()), c.bits);
    }
    // A negative base with a fractional exponent has no real result; isnan accepts any NaN bit
    // pattern here.
    EXPECT_TRUE(std::isnan(eval(task, u"return mathPow(-8, 1.0 / 3)").toFloat()));
}

// The mend: only a Vec3 instance is copied; another class's instance takes the number path.
TEST_F(CoreNativesTest, Vec3CopiesOnlyVec3Instances) {
    // Other() is not a Vec3, so the constructor tries to read the argument as a number and fails.
    // It reports the stack position 2 and leaves x at 0.
    const ScriptObject result = eval(vm_.thread(), u"class Other { a = 1 } return Vec3(Other()).x");
    EXPECT_EQ(result.toFloat(), 0.0f);
    EXPECT_EQ(textsAt(PEL_REPORT_ERROR),
              std::vector<std::u16string>{u"[] Script Error: get float from stack(2)"});
    clearReports();
    // Adding an instance of another class is reported, and the sum's x stays 1, the left operand's
    // own value.
    EXPECT_EQ(
        eval(vm_.thread(), u"class Other2 { a = 1 } return (Vec3(1, 1, 1) + Other2()).x").toFloat(),
        1.0f);
    EXPECT_EQ(textsAt(PEL_REPORT_ERROR),
              std::vector<std::u16string>{u"[] Script Error: can't get instance up"});
}

// mathPow(10, 39) is beyond float range and so infinite, and the wrap returns it unchanged. 10^30
// is finite, but its wrap still lands above 180. NaN stays NaN.
TEST_F(CoreNativesTest, AngleWrapsEndOnHugeValues) {
    EXPECT_TRUE(
        std::isinf(eval(vm_.thread(), u"return mathRoundAngle360(mathPow(10, 39))").toFloat()));
    EXPECT_GT(eval(vm_.thread(), u"return mathRoundAngle180(mathPow(10, 30))").toFloat(), 180.0f);
    EXPECT_TRUE(
        std::isnan(eval(vm_.thread(), u"return mathRoundAngle360(mathSqrt(-1))").toFloat()));
}

// eval does not throw here; the call leaves one error report carrying the native's tag and the
// script's message.
TEST_F(CoreNativesTest, SysErrorIsFatal) {
    eval(vm_.thread(), u"sysError(\"bad\")");
    EXPECT_EQ(textsAt(PEL_REPORT_ERROR),
              std::vector<std::u16string>{u"Error: [`anonymous-namespace'::sysError] [] bad"});
}

// Cases cover one and two levels ("a/" gives "../", "a/b/" gives "../../") and the root "/", which
// stays "/". They also cover a doubled slash, whose result "..//" pins how an empty segment is
// handled.
TEST_F(CoreNativesTest, RootDirClimbsOncePerDirectory) {
    ScriptTask task(vm_, vm_.root());
    const struct {
        const char16_t* directory;
        const char16_t* expected;
    } cases[] = {{u"a/", u"../"}, {u"a/b/", u"../../"}, {u"/", u"/"}, {u"a//b", u"..//"}};
    for (const auto& c : cases) {
        // The directory is read from the task's context at each call, so setting it between
        // evaluations on one task is enough.
        task.context().scriptDirectory = c.directory;
        EXPECT_EQ(std::u16string(eval(task, u"return sysGetRootDir()").asString()), c.expected);
    }
}

// The fixture's globals are compared with each other rather than with fixed paths: child must be
// before with "../" appended, and after must equal before again, so the directory a run switches
// to does not outlive it.
TEST_F(CoreNativesTest, SysRunResolvesAgainstTheCallersDirectoryAndRestoresIt) {
    ScriptTask task(vm_, vm_.root());
    task.runPath(fixturePath("run_parent").c_str(), nullptr, nullptr, false);
    const ScriptObject globals = task.getRootTable();
    const std::u16string before = globals.getString(u"before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(std::u16string(globals.getString(u"child")), before + u"../");
    EXPECT_EQ(std::u16string(globals.getString(u"after")), before);
    // The slot checks confirm after was really set and that a name never assigned is absent.
    EXPECT_TRUE(globals.hasSlot(u"after"));
    EXPECT_FALSE(globals.hasSlot(u"missing"));
    EXPECT_TRUE(textsAt(PEL_REPORT_ERROR).empty());
}

// Inputs are scaled by 255 and rounded: 0.5 gives 127.5 and then 128, 0.002 gives 0.51 and then 1,
// and 0.001 gives 0.255 and then 0. Values outside 0 to 1 and both infinities clamp, and NaN of
// either sign gives 0.
TEST(UnitToByte, ClampsAndRounds) {
    const struct {
        float x;
        uint8_t expected;
    } cases[] = {
        {0.5f, 128}, {1.2f, 255}, {-0.1f, 0},     {1.0f, 255},    {0.0f, 0},
        {0.001f, 0}, {0.002f, 1}, {0.9999f, 255}, {-INFINITY, 0}, {INFINITY, 255},
        {NAN, 0},    {-NAN, 0},   {1e30f, 255},   {-1e30f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(unitToByte(c.x), c.expected) << c.x;
}

// A generator whose every word is the value returns it next.
PEL_RAND fixedGenerator(uint32_t value) {
    // Value-initialized first, so any field this function does not set is zero.
    PEL_RAND generator{};
    std::fill(std::begin(generator.x), std::end(generator.x), value);
    // All three indexes start at 0 together with the filled words.
    generator.i0 = 0;
    generator.i1 = 0;
    generator.i2 = 0;
    return generator;
}

// Bounds may come in either order: {9, 0} covers 0 to 9, and half of 2^32 lands on 5 of those ten
// values. For {-5, 5, 2^30} the range holds 11 values and a quarter of it is 2.75, truncated to 2,
// giving -5 + 2 = -3.
TEST(RandomRangeInt, ScalesAndStaysInRange) {
    struct Case {
        int32_t a, b;
        uint32_t r;
        int32_t expected;
    } cases[] = {
        {0, 9, 0, 0},
        {9, 0, 0x80000000u, 5},
        {-5, 5, 0x40000000u, -3},
        // r * 10 rounds up to 10 * 2^32 in single precision: the result is clamped to hi.
        {0, 9, 0xFFFFFFFFu, 9},
        {7, 7, 0xFFFFFFFFu, 7},
        {INT32_MIN, INT32_MAX, 0xFFFFFFFFu, INT32_MAX},
        {INT32_MIN, INT32_MAX, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        // Tracing r tells which generator value a failing case used.
        SCOPED_TRACE(c.r);
        PEL_RAND generator = fixedGenerator(c.r);
        EXPECT_EQ(randomRangeInt(c.a, c.b, &generator), c.expected);
    }
}

}  // namespace
}  // namespace tessera::test
