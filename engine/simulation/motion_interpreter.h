#pragma once
// Runs a compiled motion (bullet_motion.h) for one bullet: the steps that are due, the turns of
// the frame, lock-on toward the target, and after the bullet has moved, its generators, which
// hand children to a queue. The action engine's bullets live in 1/1024 units and spawn from
// finished binds; the field engine's live in world units and draw each child from its bind
// (runFieldProgram, runFieldGeneration). Steps, turns, lock-on and the generators' timing are
// one code for both.
#include <cstdint>
#include <span>

#include "engine/simulation/bullet_motion.h"
#include "engine/simulation/field_binds.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/random_draws.h"
#include "framework/core/random.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

// Lock-on state bits.
inline constexpr uint32_t kLockonActive = 0x1;
inline constexpr uint32_t kLockonKeepsOn = 0x2;  // "continue": never ends by passing the target
inline constexpr uint32_t kLockonRecorded = 0x4;
inline constexpr uint32_t kLockonFlat = 0x8;      // "xz": turns only about the vertical
inline constexpr uint32_t kLockonNoRoll = 0x10;   // "rotx": ignores the bullet's own x axis
inline constexpr uint32_t kLockonUpright = 0x20;  // "strict": rolls back upright after each turn

// A generator asks for at most this many children in one frame (no bullet type holds more);
// generations beyond them wait for the next frame, so a count of millions with interval 0
// cannot stall a frame.
inline constexpr int32_t kMaxChildrenPerFrame = 1024;
// The same bound for a field generator: a field bullet type holds at most 4,096 bullets.
inline constexpr int32_t kMaxFieldChildrenPerFrame = 4096;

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
    std::span<const FieldBind> fieldBinds;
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

// Where a field lock-on steers: the target's position and the offset from it (world units).
// The offset turns with the bullet every frame; a fixed one turns once, at the first frame the
// lock-on steers, and is kept turned from then on (offsetTurned).
struct FieldAim {
    LVec position{0.0f, 0.0f, 0.0f};
    LVec offset{0.0f, 0.0f, 0.0f};
    bool offsetFixed = false;
    bool offsetTurned = false;
};

// One frame of a field motion before the move, as runMotionSteps does it, at the bullet's
// local position (world units); the lock-on steers toward aim (none without one). A lock-on
// step with "strict" rolls the bullet after each turn so that its up axis stays as near as it
// can to where it was.
void runFieldProgram(MotionState& state, std::span<const MotionStep> steps, PEL_RAND* random,
                     const LVec& localPosition, FieldAim* aim);

// What a field collision generator can watch: bit (1 << surface) for the surfaces the move met
// this frame (land, wall, ceiling) and a receiver the hit pass chose for the bullet.
inline constexpr uint32_t kMetLand = 0x1;
inline constexpr uint32_t kMetWall = 0x2;
inline constexpr uint32_t kMetCeiling = 0x4;
inline constexpr uint32_t kMetReceiver = 0x8;

struct FieldPose {
    LVec position{0.0f, 0.0f, 0.0f};
    LQuat rotation = kIdentityRotation;
};

// The parent a field child is spawned from: its local pose (relative to its owner when it is
// attached) and world pose, and whether it has an owner.
struct FieldParent {
    FieldPose local, world;
    bool hasOwner = false;
};

// Request flag bits of a field child.
inline constexpr uint32_t kChildAttached = 0x2;
inline constexpr uint32_t kChildFixedOffset = 0x4;

// One child of a field generator: a bind attached to the owner places it in the owner's frame
// (the parent's local pose), any other in the world. The owner, collAttackMask, owner-track
// angle, target and lockonBias are the parent's.
struct FieldChild {
    uint32_t motion = 0;
    uint32_t requestFlags = 0;
    LVec position{0.0f, 0.0f, 0.0f};
    LQuat rotation = kIdentityRotation;
    LVec targetOffset{0.0f, 0.0f, 0.0f};
    int32_t trackRotLimit = kFullTurn;  // the bind's with its flag bit 2, else a full turn
    int32_t timeout = -1;               // the bind's with its flag bit 3, else the motion's
};

class FieldChildQueue {
public:
    virtual ~FieldChildQueue() = default;
    // May refuse silently (a full bullet type).
    virtual void queueFieldChild(const FieldChild& child) = 0;
};

// The field generators after the move; true when the bullet ends now. A collision generator
// fires when the surfaces met include the one it watches: every bind once, in order, then the
// generator is gone, and with "exit" the bullet ends. A timeout generator fires when timedOut:
// its count of children, the binds taken in turn, and the bullet ends. The others as in
// runGeneration. Each child draws its bind's ranges (drawBindPlacement) from the generator; a
// bind attached to the owner spawns nothing without one, and a bind with motion 0 nothing at
// all, after their draws.
bool runFieldGeneration(MotionState& state, const FieldParent& parent, uint32_t surfacesMet,
                        bool timedOut, PEL_RAND* random, FieldChildQueue& queue);

}  // namespace kel
