/*
 * Reads a script options table into a DamageNotify: two pair lists from flat arrays and four
 * numbers clamped to zero or more. The inherit flag decides what an absent value means: with it an
 * empty list and kInherit, so a motion can take its type's values; without it a lone end mark and
 * 0.
 */
#include "engine/action/damage_notify.h"

namespace kel {

namespace {

bool present(const ScriptObject& value) { return value.vm() && !value.isNull(); }

std::vector<NotifyPair> pairsOf(const NativeOptions& table, const char16_t* key, bool inherit,
                                bool countsFromZero) {
    const ScriptObject values = table.get(key);
    std::vector<NotifyPair> pairs;
    if (!present(values)) {
        if (!inherit) pairs.push_back(NotifyPair{});
        return pairs;
    }
    // A present value that is not an array gives only the end mark, even with inherit; an odd
    // length drops its last element, so 5 values make 2 pairs.
    const int32_t count = values.getType() == OT_ARRAY ? values.size() / 2 : 0;
    for (int32_t i = 0; i < count; ++i) {
        // A missing index element reads as -1, the same value as the end mark.
        NotifyPair pair{values.getIntAtOr(2 * i, -1), values.getIntAtOr(2 * i + 1, 0)};
        if (countsFromZero && pair.delta < 1) pair.delta = 0;
        pairs.push_back(pair);
    }
    pairs.push_back(NotifyPair{});
    return pairs;
}

int32_t numberOf(const NativeOptions& table, const char16_t* key, bool inherit) {
    // A present negative number becomes 0, so only an absent key yields kInherit.
    if (!table.has(key)) return inherit ? kInherit : 0;
    const int32_t number = table.getInt(key, 0);
    return number < 0 ? 0 : number;
}

}  // namespace

void DamageNotify::parse(DamageNotify& record, const NativeOptions& table, bool inherit) {
    record.notifyPlayers = pairsOf(table, u"notifyPlayers", inherit, false);
    record.eraseScoretips = pairsOf(table, u"eraseScoretips", inherit, true);
    record.victimLevel = numberOf(table, u"victimLevel", inherit);
    record.victimCost = numberOf(table, u"victimCost", inherit);
    record.erosionLevel = numberOf(table, u"erosionLevel", inherit);
    record.erosionCost = numberOf(table, u"erosionCost", inherit);
}

}  // namespace kel
