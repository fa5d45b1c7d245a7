#pragma once
// Bullet types (a model and a fixed number of instances of it, owned by one player slot) and
// compiled bullet motions, with the level nodes through which bullets of the two sides cancel.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/action/bullet.h"
#include "engine/action/damage_notify.h"
#include "engine/simulation/bullet_motion.h"

namespace kel {

// Motion flags.
inline constexpr int32_t kMotionNoCollision = 0x1;  // no hits at all, no report entry
inline constexpr int32_t kMotionNoFade = 0x2;       // stays when it leaves the bullet box
inline constexpr int32_t kMotionNoPlayerHit = 0x4;

// A type's instances are bounded here.
inline constexpr int32_t kMaxBulletInstances = 1024;

// The live bullets of one level of one side, in the order they joined.
struct LevelNode {
    int32_t level = 0;
    std::vector<Bullet*> bullets;
};

struct BulletType {
    uint32_t id = 0;
    int32_t ownerSlot = 0;
    int32_t flags = 0;  // bit 0: no attack spheres in the model, so its bullets never collide
    DamageNotify damage;
    LevelNode* victimNode = nullptr;
    LevelNode* erosionNode = nullptr;
    std::vector<std::unique_ptr<Bullet>> instances;
    std::vector<Bullet*> freeInstances;  // the most recently freed last
    int32_t pending = 0;
};

struct BulletMotion {
    uint32_t id = 0;
    BulletType* type = nullptr;
    int32_t flags = 0;
    int32_t timeout = 0;
    DamageNotify damage;  // negative numbers and empty lists resolved from the type
    LevelNode* victimNode = nullptr;
    LevelNode* erosionNode = nullptr;
    std::vector<MotionStep> steps;

    // The pairs a hit or an erase uses: the motion's, or its type's when it has none.
    const std::vector<NotifyPair>& notifyPlayers() const;
    const std::vector<NotifyPair>& eraseScoretips() const;
};

}  // namespace kel
