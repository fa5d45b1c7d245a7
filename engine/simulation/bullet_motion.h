#pragma once
// The bullet motion language: a motion is a list of timed steps compiled once from event rows
// whose values are short definition strings ("0 10 0.5", "2 10 1 continue", "0 1 0 90"), then
// run every frame for each live bullet (motion_interpreter.h). Both engines compile their
// motions here; what differs between them is a MotionDialect.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/simulation/fixed_point.h"
#include "render3d/LQuat.h"
#include "render3d/LVec.h"

namespace kel {

enum class StepKind : int32_t {
    Move = 0,     // forward speed, target speed, accel
    Lockon = 1,   // turn toward the target
    Rot = 2,      // a one-shot turn in the frame of the step
    DRot = 3,     // a turn every frame from then on
    RotYTop = 4,  // right the bullet: its up axis onto world +y
    GenRand = 5,  // children from randomly chosen binds
    GenSet = 6,   // children from the binds in turn
    GenPat = 7,   // one child per direction of a pattern set
    GenColl = 8,  // every bind once when the bullet box clips the move
    None = 9,
};

// Lock-on option bits of a step.
inline constexpr uint32_t kLockonContinue = 0x1;
inline constexpr uint32_t kLockonXz = 0x2;
inline constexpr uint32_t kLockonRotX = 0x4;
// The collision generator's option bit: the bullet ends when it fires.
inline constexpr uint32_t kGenCollExit = 0x1;

// One child a generation step can spawn: its motion (a motion id; 0 spawns nothing), where it
// starts relative to its parent (1/1024 units, turned by the parent's rotation), its rotation
// after the parent's, and its target offset (1/1024 units).
struct MotionBind {
    uint32_t motion = 0;
    FixedVec3 offset;
    LQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    FixedVec3 targetOffset;
};

// A rotation drawn when the step runs: angle = base + range x r, axis component i = base i +
// range i x r, a fresh r for each (radians).
struct RandomRotation {
    LVec axisBase{0.0f, 0.0f, 0.0f};
    LVec axisRange{0.0f, 0.0f, 0.0f};
    float angleBase = 0.0f;
    float angleRange = 0.0f;
};

struct MotionStep {
    int32_t frame = 0;
    StepKind kind = StepKind::None;
    // Move (1/1024 units per frame).
    int32_t speed = 0, targetSpeed = 0, accel = 0;
    // Lockon (radians per frame).
    uint32_t lockonFlags = 0;
    float turn = 0.0f, limit = 0.0f, delta = 0.0f;
    // Rot, DRot.
    RandomRotation rotation;
    // Generators: interval and count (GenRand, GenSet, GenPat), the pattern set (GenPat), the
    // clipped axis (GenColl: 0 x, 1 y, 2 z, 3 x or z) and its option bits.
    int32_t interval = 0, count = 0, pattern = 0, axis = 0;
    uint32_t collFlags = 0;
    std::vector<MotionBind> binds;
};

// One row of a motion definition as the natives read it: strings are null when absent; "rots"
// and "drots" count only when "rot" and "drot" are absent.
struct EventRow {
    int32_t frame = 0;
    const char16_t* move = nullptr;
    const char16_t* lockon = nullptr;
    const char16_t* rot = nullptr;
    std::vector<const char16_t*> rots;
    const char16_t* drot = nullptr;
    std::vector<const char16_t*> drots;
    bool rotYTop = false;
    const char16_t* genRand = nullptr;
    const char16_t* genSet = nullptr;
    const char16_t* genPat = nullptr;
    const char16_t* genColl = nullptr;
    std::vector<MotionBind> binds;
};

// An option word and the value it stands for.
struct MotionWord {
    const char16_t* word;
    uint32_t value;
};

// What the engines' languages differ in: the lock-on option words, the collision generator's
// axis (or surface) words, and whether a rotation string's second angle is the end of the angle
// range (the range being their difference) or the range itself.
struct MotionDialect {
    std::span<const MotionWord> lockonWords;
    std::span<const MotionWord> collisionWords;
    bool secondAngleIsRange = false;
};

// The action engine's words: "continue", "xz", "rotx"; axes "x", "y", "z", "xz".
const MotionDialect& actionDialect();

// The steps of the rows: per row, in this order, one step for each present, non-empty value
// (move, lockon, rot or rots, drot or drots, rotYTop when true, genRand, genSet, genPat,
// genColl), each with the row's frame (a negative one as 0); the generators only when the row
// has binds, each with its own copy of them.
std::vector<MotionStep> compileMotionSteps(std::span<const EventRow> rows,
                                           const MotionDialect& dialect);

}  // namespace kel
