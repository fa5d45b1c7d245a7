#pragma once
// Field bullets: pooled instances of a bullet type's model that fly a compiled motion, may stay
// attached to the object that fired them, may collide with the map and spawn further bullets,
// and end through their "hit" or "fadeout" animation (at once when the model lacks it).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/field/shot.h"
#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/motion_interpreter.h"
#include "foundation/rcptr.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/maths/LQuat.h"

namespace vor {

struct Bullet;
struct ModelEntry;

// A type's pool (its count plus every share of it) is bounded here.
inline constexpr int32_t kMaxBulletsPerType = 4096;

// The animations a bullet plays, in the order they are looked up.
enum BulletAnim : uint32_t { AnimNormal = 0, AnimFadeout = 1, AnimHit = 2, AnimCount = 3 };

struct BulletType {
    static constexpr uint32_t kCanHit = 1u << 0;  // "normal" and attack spheres in the model

    uint32_t id = 0;
    uint32_t flags = 0;
    ScriptObject notifies;
    ModelEntry* model = nullptr;
    int32_t count = 0;                             // bullets made per allocation
    int32_t pending = 0;                           // requests queued for the next update
    std::deque<Bullet*> pool;                      // idle bullets, taken from the front
    std::vector<std::unique_ptr<Bullet>> bullets;  // every bullet of the type
};

struct BulletMotion {
    uint32_t id = 0;
    BulletType* type = nullptr;
    uint32_t flag = 0;
    int32_t timeout = 0;  // frames; 0 none
    // The motion's notifies, or the type's when it gave none.
    ScriptObject notifies;
    std::vector<kel::MotionStep> steps;
};

// A bullet asked for and not yet started.
struct BulletAddRequest {
    // Request flags: bit 0 placed relative to the owner, bit 1 attached to it, bit 2 a fixed
    // target offset.
    static constexpr uint32_t kRelative = 1u << 0;
    static constexpr uint32_t kAttached = 1u << 1;
    static constexpr uint32_t kFixedOffset = 1u << 2;

    BulletMotion* motion = nullptr;
    uint32_t flags = 0;
    LVec position{0, 0, 0};
    LQuat rotation{0, 0, 0, 1};
    Object* owner = nullptr;  // counted
    uint32_t collAttackMask = 0;
    int32_t trackRotLimit = 6434;
    int32_t ownerTrackAngle = 0;
    Object* target = nullptr;  // counted
    LVec targetOffset{0, 0, 0};
    float lockonBias = 1.0f;
    int32_t timeout = -1;  // -1: the motion's
};

struct Bullet : Shot {
    // State flags.
    static constexpr uint32_t kAttached = 1u << 0;
    static constexpr uint32_t kCanHit = 1u << 1;
    static constexpr uint32_t kFixedOffset = 1u << 2;
    static constexpr uint32_t kOffsetFixed = 1u << 3;
    static constexpr uint32_t kEnding = 1u << 8;
    static constexpr uint32_t kTimedOut = 1u << 9;
    static constexpr uint32_t kHitLand = 1u << 24;
    static constexpr uint32_t kHitWall = 1u << 25;
    static constexpr uint32_t kHitCeiling = 1u << 26;
    // Phases.
    static constexpr int32_t kFlying = 0, kFading = 1, kHitting = 2;

    // Its own instance of the type's model with its three animations, "normal" current.
    void allocate(BulletType& owner);
    // Takes the request's motion, pose, owner and target and a new serial; the motion state
    // starts afresh.
    void start(const BulletAddRequest& request);
    // Ends the hit state: the target, the effects and sounds keyed to the instance, the index
    // entry and the owner.
    void release();
    // One frame; false when the bullet is to be removed.
    bool update(Engine& engine);
    // The position and rotation of the owner frame at the angle (1/1024 radian about y).
    void applyOwnerFrame(int32_t angle);

    BulletType* type = nullptr;
    uint32_t state = 0;
    Da3dObject model;
    mirel::rcptr<L3DAnimInstance> animations[AnimCount];
    BulletMotion* motion = nullptr;
    int32_t timeout = 0;
    Object* target = nullptr;  // counted
    int32_t phase = kFlying;
    uint32_t collAttackMask = 0;
    LVec localPosition{0, 0, 0};
    LVec worldPosition{0, 0, 0};
    LQuat worldRotation{0, 0, 0, 1};
    int32_t trackRotLimit = 6434;
    int32_t ownerTrackAngle = 0;
    LVec targetOffset{0, 0, 0};
    // The motion's state: the frame counter, speeds, the local rotation (its base), lock-on and
    // the generator.
    kel::MotionState program;

private:
    bool updateEnding(Engine& engine);
    bool startEnding(BulletAnim anim);
    void runProgram(Engine& engine);
    // The generator with the surfaces met this frame (bits 0 to 2, bit 3 a chosen receiver);
    // true when it ends the bullet.
    bool runGenerator(Engine& engine, uint32_t surfacesMet);
};

}  // namespace vor
