/*
 * Tests NativeOptions, which reads typed values by key from a script table handed to a native, and
 * the Vec3 argument helpers. A read gives the table's value, converted where allowed, or the
 * caller's default. A wrong type is reported as an error prefixed with the native's name passed
 * first; under WrongOption::Default only a wrong Vec3 is still reported. The fixture evaluates one
 * options table on its own VM and checks the single report made since the last clear.
 */
#include "engine/script/native_args.h"

#include <string>

#include "engine/script/script_vm.h"
#include "tests/engine/script/script_test_support.h"

namespace tessera::test {
namespace {

class NativeArgsTest : public ScriptTest {
protected:
    // Holds one key of each kind, including a null and an array; the array serves as an object
    // that is not a Vec3.
    ScriptObject options() {
        return eval(vm_.thread(),
                    u"return {i = 3, f = 2.75, t = true, s = \"text\", v = Vec3(1, 2, 3), "
                    u"nul = null, arr = [1]}");
    }
    // The one report since the last clear: level 0 with the text, or none when empty.
    void expectReport(const std::u16string& text) {
        if (text.empty()) {
            EXPECT_TRUE(reports().empty());
        } else {
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].level, PEL_REPORT_ERROR);
            EXPECT_EQ(reports()[0].text, u"[] Script Error: " + text);
        }
        // Cleared either way so that the next expectation starts from no reports.
        clearReports();
    }

    ScriptVM vm_;
};

// Each typed read of the same table under both rules: right types and conversions, absent and
// null keys, wrong types.
TEST_F(NativeArgsTest, OptionsReadTheirTypeKeepDefaultsAndReportAWrongType) {
    struct Case {
        const char16_t* key;
        char type;  // i, f, b, s or v
        std::u16string value;
        std::u16string wrongReport;  // under the Report rule; "" for none
    };
    // f read as an int gives 2 from 2.75, and i read as a float gives 3. Absent and null keys both
    // give the default (-7, false, dflt or 9,9,9) without a report. A present value of the wrong
    // type also gives the default, reported under the Report rule.
    const Case cases[] = {
        {u"i", 'i', u"3", u""},
        {u"f", 'i', u"2", u""},  // truncated
        {u"i", 'f', u"3", u""},
        {u"f", 'f', u"2.75", u""},
        {u"t", 'b', u"1", u""},
        {u"s", 's', u"text", u""},
        {u"v", 'v', u"1,2,3", u""},
        {u"absent", 'i', u"-7", u""},
        {u"nul", 'f', u"-7", u""},
        {u"absent", 'b', u"0", u""},
        {u"nul", 's', u"dflt", u""},
        {u"absent", 'v', u"9,9,9", u""},
        {u"s", 'i', u"-7", u"n: s is not a number"},
        {u"t", 'f', u"-7", u"n: t is not a number"},
        {u"i", 'b', u"0", u"n: i is not a bool"},
        {u"v", 's', u"dflt", u"n: v is not a string"},
        {u"arr", 'v', u"9,9,9", u"n: arr is not a Vec3"},
    };
    const ScriptObject table = options();
    // Every read is turned into text, so one string column can hold the expected value of all five
    // types.
    auto read = [](const NativeOptions& o, const Case& c) -> std::u16string {
        // to_string gives six decimals; trailing zeros and then a bare point are stripped, so
        // 2.75f reads "2.75" and -7 reads "-7".
        auto text = [](float f) {
            std::string s = std::to_string(f);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.') s.pop_back();
            return std::u16string(s.begin(), s.end());
        };
        switch (c.type) {
        case 'i':
            return text(static_cast<float>(o.getInt(c.key, -7)));
        case 'f':
            return text(o.getFloat(c.key, -7.0f));
        case 'b':
            return o.getBool(c.key, false) ? u"1" : u"0";
        case 's':
            return o.getString(c.key, u"dflt");
        default: {
            const Vec3 v = o.getVec3(c.key, Vec3{9, 9, 9});
            return text(v.x) + u"," + text(v.y) + u"," + text(v.z);
        }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)) + " " +
                     c.type);
        // Without a rule argument, NativeOptions reports a wrong type, as the wrongReport column
        // expects.
        EXPECT_EQ(read(NativeOptions(u"n", table), c), c.value);
        expectReport(c.wrongReport);
        // The silent rule gives the same values; only a wrong Vec3 is still reported.
        EXPECT_EQ(read(NativeOptions(u"n", table, WrongOption::Default), c), c.value);
        expectReport(c.type == 'v' ? c.wrongReport : u"");
    }
}

TEST_F(NativeArgsTest, KeyHandlesReadLikeNames) {
    const ScriptObject table = options();
    const NativeOptions o(u"n", table);
    // Keys may also be given as script string objects; they find the same slots as the names do.
    const ScriptObject key = ScriptObject::fromString(vm_.vm(), u"f");
    const ScriptObject wrong = ScriptObject::fromString(vm_.vm(), u"s");
    EXPECT_TRUE(o.has(key));
    // has is false for a key whose value is null, matching how a null key takes the default.
    EXPECT_FALSE(o.has(u"nul"));
    EXPECT_EQ(o.getFloat(key, 0.0f), 2.75f);
    EXPECT_EQ(o.getInt(wrong, 5), 5);
    expectReport(u"n: s is not a number");
}

TEST_F(NativeArgsTest, NullOrMissingTablesGiveEveryDefaultAndOtherValuesAreReported) {
    // A default-constructed object and a script null both count as no table: every read gives its
    // default with no report.
    for (const ScriptObject& table : {ScriptObject(), ScriptObject::makeNull(vm_.vm())}) {
        const NativeOptions o(u"n", table);
        EXPECT_EQ(o.getInt(u"i", 4), 4);
        EXPECT_EQ(o.getVec3(u"v", Vec3{1, 1, 1}).y, 1.0f);
        expectReport(u"");
    }
    // A number in place of the table is reported under the Report rule and silent under Default;
    // both give the default.
    const ScriptObject number = ScriptObject::fromInt(vm_.vm(), 5);
    EXPECT_EQ(NativeOptions(u"n", number).getInt(u"i", 4), 4);
    expectReport(u"n: options are not a table");
    EXPECT_EQ(NativeOptions(u"n", number, WrongOption::Default).getInt(u"i", 4), 4);
    expectReport(u"");
}

TEST_F(NativeArgsTest, Vec3ArgumentsAreReportedWhenTheyAreSomethingElse) {
    const ScriptObject v = eval(vm_.thread(), u"return Vec3(1, 2, 3)");
    const ScriptObject null = ScriptObject::makeNull(vm_.vm());
    const ScriptObject number = ScriptObject::fromFloat(vm_.vm(), 1.0f);
    EXPECT_EQ(vec3Arg(u"n", v).z, 3.0f);
    EXPECT_EQ(vec3OrNull(u"n", null), nullptr);
    EXPECT_EQ(vec3Or(u"n", null, Vec3{4, 5, 6}).y, 5.0f);
    expectReport(u"");
    // A null or a number where a Vec3 is required is reported under the native's name, and vec3Arg
    // then gives a zero vector.
    for (const ScriptObject* wrong : {&null, &number}) {
        const Vec3 read = vec3Arg(u"cameraSetView", *wrong);
        EXPECT_EQ(read.x + read.y + read.z, 0.0f);
        expectReport(u"cameraSetView: not a Vec3");
    }
    // vec3OrNull accepts null silently but reports a number, and vec3Or takes its fallback in both
    // cases.
    EXPECT_EQ(vec3OrNull(u"n", number), nullptr);
    expectReport(u"n: not a Vec3");
    EXPECT_EQ(vec3Or(u"n", number, Vec3{4, 5, 6}).x, 4.0f);
    expectReport(u"n: not a Vec3");
}

}  // namespace
}  // namespace tessera::test
