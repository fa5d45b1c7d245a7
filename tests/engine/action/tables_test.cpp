// The action engine's tables: parameter records with their clamp rule and conditions, and the
// sound-effect group lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/setup/parameters.h"
#include "engine/action/setup/se_group_list.h"

namespace kel {
namespace {

TEST(ParameterTest, TheClampRuleConditionsAndGrowth) {
    ParameterRecord record;
    record.setValue(-40);  // a new record: range 0.0 takes any value
    EXPECT_EQ(record.value, -40);
    record.define(0, 100, 9);
    EXPECT_EQ(record.value, 0);  // defining clamps the value
    EXPECT_EQ(record.range, 100.0f);
    EXPECT_EQ(record.flag, 9);
    record.setValue(250);
    EXPECT_EQ(record.value, 100);
    record.define(5, 5, 0);  // min = max: never clamped
    record.setValue(250);
    EXPECT_EQ(record.value, 250);

    record.setConditions(2, 7);
    ASSERT_EQ(record.conditions.size(), 2u);
    record.conditions[0] = {1, 0.5f};
    record.setConditions(2, 4);  // the same count keeps the entries
    EXPECT_EQ(record.conditions[0].index, 1);
    EXPECT_EQ(record.conditionLimit, 4);
    record.setConditions(3, 4);  // a new count recreates them
    EXPECT_EQ(record.conditions[0].index, -1);
    EXPECT_EQ(record.conditions[0].factor, 1.0f);
    record.setConditions(0, 4);
    EXPECT_EQ(record.conditionLimit, 1);

    EXPECT_EQ(recordFromDefinition({150, 0, 100, 3}).value, 100);

    std::vector<ParameterRecord> table(3);
    growTo(table, 2);
    EXPECT_EQ(table.size(), 3u);
    growTo(table, 5);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_EQ(boundedCount(-3, u"n"), 0);
    EXPECT_EQ(boundedCount(70000, u"n"), kMaxTableCount);
}

TEST(ParameterTest, ConditionSumsRoundHalfAwayFromZero) {
    std::vector<ParameterRecord> table(3);
    table[1].value = 5;
    table[2].value = -5;
    table[0].setConditions(4, 1);
    table[0].conditions = {{1, 0.5f}, {2, 0.5f}, {2, 0.1f}, {-1, 1.0f}};
    // round(2.5) + round(-2.5) + round(-0.5) = 3 - 3 - 1; the unset entry adds nothing.
    EXPECT_EQ(conditionSum(table[0], table), -1);
    table[0].conditions[0].index = 3;  // outside the table
    EXPECT_EQ(conditionSum(table[0], table), -4);
}

std::u16string listOf(size_t capacity, const char16_t* name, const char16_t* sub, bool stage) {
    std::vector<char16_t> buffer(capacity, u'#');
    const size_t used = buildSeGroupList(buffer, u"se/", name, sub, stage);
    return std::u16string(buffer.data(), used);
}

TEST(SeGroupListTest, EntriesForEffectsStagesAndObjects) {
    using namespace std::string_literals;
    EXPECT_EQ(listOf(256, u"stage/forest/", nullptr, false),
              u"se/systemCommon\0\1se/systemforest\0\1\0"s);
    EXPECT_EQ(listOf(384, u"stage/forest/", nullptr, true),
              u"se/systemCommon\0\1se/systemforest\0\1se/stageforest\0\1\0"s);
    EXPECT_EQ(listOf(512, u"stage/forest/", u"chr/ryu/", false),
              u"se/systemCommon\0\1se/systemforest\0\1se/playerryuCommon\0\1"
              u"se/playerryuforest\0\1se/playerryuVoice\0\2\0"s);
}

TEST(SeGroupListTest, TheCapacityCutsWholeEntries) {
    using namespace std::string_literals;
    // "se/systemCommon" + 0 + type = 17 units, + the end = 18.
    EXPECT_EQ(listOf(18, u"a/", nullptr, true), u"se/systemCommon\0\1\0"s);
    EXPECT_EQ(listOf(17, u"a/", nullptr, true), u"\0"s);
    EXPECT_EQ(listOf(0, u"a/", nullptr, true), u""s);
    // The second entry would fit alone at 29 units, but not with the end.
    EXPECT_EQ(listOf(29, u"a/", nullptr, false), u"se/systemCommon\0\1\0"s);
    EXPECT_EQ(listOf(30, u"a/", nullptr, false), u"se/systemCommon\0\1se/systema\0\1\0"s);
}

}  // namespace
}  // namespace kel
