#pragma once
// Damage definitions: what an attack or a bullet does to the other side (parameter changes of
// the victim, score tips when the bullet is erased) and the levels and costs by which bullets
// of the two sides cancel each other.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/action/player.h"
#include "engine/script/native_args.h"

class ScriptObject;

namespace kel {

// A level or cost a motion takes from its bullet type.
inline constexpr int32_t kInherit = -1;
// The erosion cost of a bullet that is never used up, and the victim level that is never hit.
inline constexpr int32_t kEndless = 2147483647;

struct DamageNotify {
    // (index, delta) pairs ended by index -1; empty when a motion takes its type's.
    std::vector<NotifyPair> notifyPlayers;
    // (score-tip set, count) pairs ended by -1; empty when a motion takes its type's.
    std::vector<NotifyPair> eraseScoretips;
    int32_t victimLevel = 0;
    int32_t victimCost = 0;
    int32_t erosionLevel = 0;
    int32_t erosionCost = 0;

    // Reads "notifyPlayers", "eraseScoretips" (flat arrays: n / 2 pairs, then the end mark;
    // score-tip counts below 1 as 0), "victimLevel", "victimCost", "erosionLevel" and
    // "erosionCost" (negative as 0). Absent values: with inherit no list and -1, else a lone
    // end mark and 0. A null table is a table without values.
    static void parse(DamageNotify& record, const NativeOptions& table, bool inherit);
};

// A player's attack: its damage definition and the id scripts hold for it.
struct AttackDefinition {
    DamageNotify damage;
    uint32_t id = 0;
};

}  // namespace kel
