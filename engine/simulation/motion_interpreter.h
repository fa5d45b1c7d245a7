#pragma once
// Runs a compiled motion (bullet_motion.h) for one bullet: the steps that are due, the turns of
// the frame, lock-on toward the target, and after the bullet has moved, its generators, which
// hand children to a queue.
#include <cstdint>
#include <span>

#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/fixed_point.h"
#include "framework/core/random.h"
#include "render3d/LQuat.h"
#include "render3d/LVec.h"

namespace kel {

// Lock-on state bits.
inline constexpr uint32_t kLockonActive = 0x1;
inline constexpr uint32_t kLockonKeepsOn = 0x2;  // "continue": never ends by passing the target
inline constexpr uint32_t kLockonRecorded = 0x4;
inline constexpr uint32_t kLockonFlat = 0x8;     // "xz": turns only about the vertical
inline constexpr uint32_t kLockonNoRoll = 0x10;  // "rotx": ignores the bullet's own x axis

// A generator asks for at most this many children in one frame (no bullet type holds more);
// generations beyond them wait for the next frame, so a count of millions with interval 0
// cannot stall a frame.
inline constexpr int32_t kMaxChildrenPerFrame = 1024;

// What a bullet keeps of its motion between frames.
struct MotionState {
    int32_t stepIndex = 0;
    int32_t counter = 0;                                        // frames since the spawn
    int32_t forwardSpeed = 0, targetSpeed = 0, speedAccel = 0;  // 1/1024 units per frame
    LQuat base{0.0f, 0.0f, 0.0f, 1.0f};
    LQuat perFrame{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t lockonState = 0;
    float turn = 0.0f, limit = 0.0f, delta = 0.0f;
    LVec recordedDirection{0.0f, 0.0f, 0.0f};
    float lockonBias = 1.0f;
    StepKind generation = StepKind::None;
    int32_t generationsLeft = 0, interval = 0, countdown = 0;
    std::span<const MotionBind> binds;
    int32_t sequence = 0;  // the next bind of GenSet, the pattern set of GenPat
    int32_t collAxis = 0;
    uint32_t collFlags = 0;
};

// Where a lock-on steers: the target's point (1/1024 units) and the offset from it (world
// units), which turns with the bullet.
struct MotionTarget {
    FixedVec3 point;
    LVec offset{0.0f, 0.0f, 0.0f};
};

// One child of a generator, placed in the world.
struct ChildSpawn {
    uint32_t motion = 0;
    FixedVec3 position;
    LQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    FixedVec3 targetOffset;
};

class ChildQueue {
public:
    virtual ~ChildQueue() = default;
    // May refuse silently (a full bullet type).
    virtual void queueChild(const ChildSpawn& child) = 0;
};

// The speed toward the target by accel without passing it: with accel below 1 only while the
// target lies below, otherwise only while it lies above.
void stepSpeedToward(int32_t& speed, int32_t target, int32_t accel);

// The next output of the generator x 2^-32, in [0, 1].
float nextRandomUnit(PEL_RAND* random);

// One frame of the motion before the move: the due steps in order (a step whose frame has
// passed runs now), then base = base x (this frame's one-shot turn x the per-frame turn), then
// the lock-on turn toward the target (none without one).
void runMotionSteps(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random,
                    const FixedVec3& position, const MotionTarget* target);

// The move-result bits a collision generator watches for its axis: x 1, y 8, z 64, xz 65.
uint32_t collisionAxisBits(int32_t axis);

// The generators after the move, at the bullet's position and rotation; true when the bullet
// ends now (a collision generator with "exit" that fired).
bool runGeneration(MotionState& state, const FixedVec3& position, const LQuat& rotation,
                   uint32_t moveResult, PEL_RAND* random, ChildQueue& queue);

}  // namespace kel
