/*
 * Runs pooled score tips per target player: `spawnScoretip` activates the next free tip of a set.
 * `updateScoretips` steps each active tip through flying out, waiting and homing with
 * `stepScoretip`. On arrival it changes the target's parameters and swaps the tip with the last
 * active one, so the first `active[t]` entries of each pool are always the live tips. `stopAll`
 * and `clearSet` stop the effects keyed to live tips; `stopAll` keeps the pools, while `clearSet`
 * resets the whole set.
 */
#include "engine/action/scoretips.h"

#include <cmath>
#include <utility>

#include "effects/L3DEffectManager.h"
#include "model3d/L3DObjectInstance.h"

namespace kel {

namespace {

float nextUnit(PEL_RAND* random) {
    // The generator's draw is scaled by 2^-32; without a generator each draw is 0.
    return random ? static_cast<float>(static_cast<double>(pelRandNext(random)) * 0x1p-32) : 0.0f;
}

LVec scaled(const LVec& v, float factor) { return LVec{v.x * factor, v.y * factor, v.z * factor}; }

// The vector at the given length; a zero vector stays zero.
LVec atLength(const LVec& v, float length) {
    const float norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Example: (3, 4, 0) at length 10 becomes (6, 8, 0).
    return norm > 0.0f ? scaled(v, length / norm) : LVec{};
}

// The instance gets the previous and the new position and advances one frame.
void placeInstance(Scoretip& tip, const LVec& before) {
    L3DObjectInstance* instance = tip.object.instance.Get();
    if (!instance) return;
    const float previous[3] = {before.x, before.y, before.z};
    const float now[3] = {tip.position.x, tip.position.y, tip.position.z};
    for (int axis = 0; axis < 3; ++axis) {
        instance->placement.previousPosition[axis] = previous[axis];
        instance->placement.position[axis] = now[axis];
        instance->placement.movement[axis] = now[axis] - previous[axis];
    }
    // Unlike `ObjectModel::place`, the rotation is left unchanged.
    instance->ForwardAnimFrame();
}

void stopKeyed(const Scoretip& tip, L3DEffectManager* effects) {
    if (effects && tip.object.instance) effects->StopByKey(tip.object.instance.Get());
}

}  // namespace

bool spawnScoretip(ScoretipSet& set, int32_t target, const FixedVec3& position, PEL_RAND* random) {
    if (target < 0 || target >= kPlayerSlots) return false;
    int32_t& active = set.active[target];
    // A tip is taken only while fewer than `count` tips are active and the pool has one left; tips
    // are reused, so the animation restarts.
    if (active >= set.count || static_cast<size_t>(active) >= set.tips[target].size()) return false;
    Scoretip& tip = set.tips[target][static_cast<size_t>(active++)];
    if (tip.object.instance) tip.object.instance->ResetAnim();
    tip.position = position.toFloat();
    const float r1 = nextUnit(random);
    const float r2 = nextUnit(random);
    const float r3 = nextUnit(random);
    // x and z are drawn in [-0.5, 0.5) and y in half of [yMin, yMin + yRange). Without a generator
    // the direction is (-0.5, yMin/2, -0.5).
    const LVec direction{r1 - 0.5f, (r2 * set.yRange + set.yMin) * 0.5f, r3 - 0.5f};
    tip.velocity = atLength(direction, set.step0Speed);
    tip.state = 0;
    tip.frame = 0;
    return true;
}

bool stepScoretip(Scoretip& tip, const ScoretipSet& set, const LVec& target) {
    switch (tip.state) {
    case 0:
        tip.position = LVec{tip.position.x + tip.velocity.x, tip.position.y + tip.velocity.y,
                            tip.position.z + tip.velocity.z};
        // Example: with a span of 3 the tip moves on frames 0, 1 and 2 and then waits. A span of 0
        // or 1 still gives one move.
        if (tip.frame + 1 >= set.step0Span) {
            tip.state = 1;
            tip.frame = 0;
        } else {
            ++tip.frame;
        }
        return false;
    case 1:
        if (tip.frame + 1 >= set.step1Span) {
            tip.state = 2;
            tip.frame = 0;
        } else {
            ++tip.frame;
        }
        return false;
    default: {
        const LVec d{target.x - tip.position.x, target.y - tip.position.y,
                     target.z - tip.position.z};
        // The speed is compared with the squared distance. Example: speed 0.5 at distance 0.6
        // (squared 0.36) counts as arrived.
        if (set.step2Speed >= d.x * d.x + d.y * d.y + d.z * d.z) return true;
        const LVec step = atLength(d, set.step2Speed);
        tip.position =
            LVec{tip.position.x + step.x, tip.position.y + step.y, tip.position.z + step.z};
        return false;
    }
    }
}

void EffectKeyTable::stopAll(L3DEffectManager* effects) {
    for (ScoretipSet& set : sets) {
        for (int32_t t = 0; t < kPlayerSlots; ++t) {
            // Only active tips are stopped; the pools keep their tips for reuse.
            for (int32_t i = 0; i < set.active[t]; ++i)
                stopKeyed(set.tips[t][static_cast<size_t>(i)], effects);
            set.active[t] = 0;
        }
    }
}

void EffectKeyTable::clearSet(ScoretipSet& set, L3DEffectManager* effects) {
    for (int32_t t = 0; t < kPlayerSlots; ++t)
        for (int32_t i = 0; i < set.active[t]; ++i)
            stopKeyed(set.tips[t][static_cast<size_t>(i)], effects);
    // Resetting the set also drops its tips, notify pairs and spans.
    set = ScoretipSet{};
}

void updateScoretips(EffectKeyTable& table, Player* const players[kPlayerSlots],
                     L3DEffectManager* effects) {
    for (ScoretipSet& set : table.sets) {
        for (int32_t t = 0; t < kPlayerSlots; ++t) {
            Player* player = players[t];
            // A missing player's tips neither step nor expire.
            if (!player) continue;
            const LVec target = player->centre.toFloat();
            std::vector<Scoretip>& tips = set.tips[t];
            int32_t i = 0;
            while (i < set.active[t]) {
                Scoretip& tip = tips[static_cast<size_t>(i)];
                const LVec before = tip.position;
                if (!stepScoretip(tip, set, target)) {
                    // Only tips that have not arrived are moved; an arrived tip keeps its old
                    // placement.
                    placeInstance(tip, before);
                    ++i;
                    continue;
                }
                stopKeyed(tip, effects);
                for (const NotifyPair& pair : set.notify) {
                    if (pair.index < 0) break;
                    if (static_cast<size_t>(pair.index) >= player->parameters.size()) continue;
                    ParameterRecord& record = player->parameters[static_cast<size_t>(pair.index)];
                    // Unlike `applyDamage`, there is no condition-limit check; the sum is
                    // saturated.
                    record.setValue(saturate(int64_t{record.value} + pair.delta));
                }
                // The last active tip takes this place and steps in this pass.
                const int32_t last = --set.active[t];
                // `i` does not advance, so the swapped-in tip steps next. When `i` is the last
                // tip, the loop ends because `i` equals the new active count.
                if (i != last) std::swap(tip, tips[static_cast<size_t>(last)]);
            }
        }
    }
}

}  // namespace kel
