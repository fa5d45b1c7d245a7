/*
 * Checks the parser that turns sound-effect group text into a list of effects. The text holds
 * @prop and @seN sections, each with key = value pairs. The first test is a table of small texts
 * and the effects each must give. The second pins the upper bounds on effect numbers and voice
 * counts. The third writes sections with the group writer under three line endings and reads them
 * back, so names with blanks, quotes, backslashes and double-byte characters must survive both
 * sides.
 */
#include "sound/LSeGroupFile.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tools/writers/se_group_writer.h"

namespace tessera::test {
namespace {

using mirel::LSeGroupFile;
using mirel::LSeParseGroupFile;

// One parsed effect as a case expects it. An effect that nothing sets gets count 1, flags 0,
// priority -1 and an empty name.
struct Expected {
    uint32_t count;
    uint32_t flags;
    int32_t priority;
    std::string name;
};

TEST(LSeGroupFile, ParsesSectionsPairsAndDefaults) {
    // The list's length follows the highest effect number read, and @prop values become the
    // defaults of every effect, including effects with no section of their own. So "@se3" after
    // "@prop count = 2" gives four effects, each of count 2.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> effects;
    } cases[] = {
        {"prop defaults, one named effect",
         "@prop count = 2\r\n@se3 name = boom\r\n",
         {{2, 0, -1, ""}, {2, 0, -1, ""}, {2, 0, -1, ""}, {2, 0, -1, "boom"}}},
        {"no sections", "just words\n", {}},
        {"@se01 raises the count but is not effect 1's header",
         "@se01 name = wrong\n",
         {{1, 0, -1, ""}, {1, 0, -1, ""}}},
        {"unquoted flags keep only the first word", "@se0 flags = 3d voice\n", {{1, 1, -1, ""}}},
        {"quoted flags without 3d keep only stop",
         "@se0 flags = \"voice slave stop\"\n",
         {{1, 8, -1, ""}}},
        {"quoted flags with 3d", "@SE0 FLAGS = \"3D Voice slave stop\"\n", {{1, 15, -1, ""}}},
        {"a pair over two lines is cut", "@se0 name =\nboom count = 4\n", {{1, 0, -1, ""}}},
        {"quotes and backslashes",
         "@se0 name = \"a b\\\\c\\\"d\" priority = -7 count = +3\n",
         {{3, 0, -7, "a b\\c\"d"}}},
        {"full-width blank separates", "@se0\x81\x40name\x81\x40=\x81\x40x\n", {{1, 0, -1, "x"}}},
        {"first header line wins", "@se0 name = a\n@se0 name = b\n", {{1, 0, -1, "a"}}},
        {"negative count ignored, no digits read as 0",
         "@prop count = -2 priority = x\n@se0\n",
         {{1, 0, 0, ""}}},
        {"name only in effect sections",
         "@prop name = p count = 0\n@se1 name = q\n",
         {{0, 0, -1, ""}, {0, 0, -1, "q"}}},
        {"prop pairs are not read for @se", "@prop name = @se9\n", {}},
        {"numbers past the bound are passed over",
         "@se99999999999\n@se1\n",
         {{1, 0, -1, ""}, {1, 0, -1, ""}}},
    };
    // ASSERT_EQ on the size leaves the whole test, not just this case, so a wrong length stops
    // before any effect is indexed.
    for (const Case& c : cases) {
        const LSeGroupFile file = LSeParseGroupFile(c.text.c_str());
        ASSERT_EQ(file.effects.size(), c.effects.size()) << c.name;
        for (size_t i = 0; i < c.effects.size(); ++i) {
            EXPECT_EQ(file.effects[i].count, c.effects[i].count) << c.name << " effect " << i;
            EXPECT_EQ(file.effects[i].flags, c.effects[i].flags) << c.name << " effect " << i;
            EXPECT_EQ(file.effects[i].priority, c.effects[i].priority) << c.name << " effect " << i;
            // Wrapping the parsed name in std::string makes the check compare the text itself.
            EXPECT_EQ(std::string(file.effects[i].name), c.effects[i].name)
                << c.name << " effect " << i;
        }
    }
}

// Effect numbers above 4095 are dropped, so "@se4096" adds nothing and only @se0 counts. Counts
// are held at 256, and 4294967297 (2^32 + 1) still gives 256 rather than wrapping to 1.
TEST(LSeGroupFile, EffectNumbersStopAt4095AndVoiceCountsAt256) {
    const struct {
        const char* text;
        size_t effects;
        uint32_t lastCount;
    } cases[] = {
        {"@se4095 count = 256\n", 4096, 256},
        {"@se4096 count = 3\n@se0 count = 257\n", 1, 256},
        {"@prop count = 255\n@se1\n", 2, 255},
        {"@prop count = 4294967297\n@se0\n", 1, 256},
    };
    for (const auto& c : cases) {
        const LSeGroupFile file = LSeParseGroupFile(c.text);
        ASSERT_EQ(file.effects.size(), c.effects) << c.text;
        // The last effect is where the clamped or inherited count shows.
        EXPECT_EQ(file.effects.back().count, c.lastCount) << c.text;
    }
}

TEST(LSeGroupFile, ReadsBackWhatTheWriterWrites) {
    // Names with blanks, quotes, backslashes and a double-byte character whose second byte is a
    // backslash (ソ, 0x83 0x5C).
    const std::string names[] = {"plain",
                                 "two words",
                                 "say \"hi\"",
                                 "back\\slash",
                                 "\x83\x5c"
                                 "sound",
                                 "full\x81\x40width"};
    // @prop sets count, flags and priority once, and every effect takes them. The two-word flags
    // come back as both bits only if the writer quotes them, since an unquoted value keeps just
    // its first word.
    std::vector<tools::writers::SeGroupSection> sections{
        {"@prop", {{"count", "3"}, {"flags", "3d stop"}, {"priority", "-4"}}}};
    for (size_t i = 0; i < std::size(names); ++i)
        sections.push_back({"@se" + std::to_string(i), {{"name", names[i]}}});
    // Every line ending the writer can use must parse to the same effects.
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        const LSeGroupFile file =
            LSeParseGroupFile(tools::writers::seGroupFile(sections, lineEnd).c_str());
        ASSERT_EQ(file.effects.size(), std::size(names));
        for (size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(std::string(file.effects[i].name), names[i]) << i;
            EXPECT_EQ(file.effects[i].count, 3u);
            EXPECT_EQ(file.effects[i].flags, mirel::kLSe3d | mirel::kLSeStop);
            EXPECT_EQ(file.effects[i].priority, -4);
        }
    }
}

}  // namespace
}  // namespace tessera::test
