#pragma once
// Score tips: small models that fly out of a struck bullet, wait, then home in on a player and
// change that player's parameters when they arrive.
#include <cstdint>
#include <vector>

#include "engine/action/player.h"
#include "engine/action/setup/engine_setup.h"
#include "framework/core/random.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/maths/LVec.h"

class L3DEffectManager;

namespace kel {

struct Scoretip {
    Da3dObject object;
    LVec position{};  // world units
    LVec velocity{};
    int32_t state = 0;  // 0 flying out, 1 waiting, 2 homing
    int32_t frame = 0;
};

struct ScoretipSet {
    int32_t count = 0;  // tips per target player
    int32_t active[kPlayerSlots] = {};
    std::vector<Scoretip> tips[kPlayerSlots];
    std::vector<NotifyPair> notify;
    int32_t step0Span = 0;
    float step0Speed = 0.0f;
    float yMin = 0.0f;
    float yRange = 0.0f;
    int32_t step1Span = 0;
    float step2Speed = 0.0f;
};

// A tip toward target t from the position (1/1024 units), in a direction drawn from the
// generator; false, with nothing drawn, when count tips fly already.
bool spawnScoretip(ScoretipSet& set, int32_t target, const FixedVec3& position, PEL_RAND* random);

// One frame of a tip; true when it has arrived (a homing tip whose step2 speed reaches the
// squared distance to the target, in world units).
bool stepScoretip(Scoretip& tip, const ScoretipSet& set, const LVec& target);

// The engine's score-tip sets.
struct EffectKeyTable {
    std::vector<ScoretipSet> sets;
    // The effects keyed to every active tip stop (without a manager: none) and every active
    // count becomes 0.
    void stopAll(L3DEffectManager* effects);
    // Stops the set's tips and makes it empty.
    void clearSet(ScoretipSet& set, L3DEffectManager* effects);
};

// Every active tip of every set steps toward its player's centre point; an arrived tip changes
// the player's parameters by the notify pairs (clamped, no condition), stops the effects keyed
// to it and is replaced by the last active tip, which steps in the same pass.
void updateScoretips(EffectKeyTable& table, Player* const players[kPlayerSlots],
                     L3DEffectManager* effects);

}  // namespace kel
