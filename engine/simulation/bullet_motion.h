#pragma once
// The bullet motion language: a motion is a list of timed steps compiled once from event rows
// whose values are short definition strings ("0 10 0.5", "2 10 1 continue", "0 1 0 90"), then
// run every frame for each live bullet (motion_interpreter.h). Both engines compile their
// motions here; what differs between them is a MotionDialect, and the binds: the action engine
// hands over finished binds, the field engine bind strings (field_binds.h).
#include <cstdint>
#include <span>
#include <vector>

#include "engine/simulation/field_binds.h"
#include "engine/simulation/fixed_point.h"
#include "engine/simulation/rotation.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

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
    GenColl = 8,  // every bind once when the move meets what the step watches
    None = 9,
    GenTimeout = 10,  // field engine: children in the frame the bullet times out
};

// Lock-on option bits of a step.
inline constexpr uint32_t kLockonContinue = 0x1;
inline constexpr uint32_t kLockonXz = 0x2;
inline constexpr uint32_t kLockonRotX = 0x4;
inline constexpr uint32_t kLockonStrict = 0x8;  // field engine: rolls upright after each turn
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
    // Generators: interval and count (GenRand, GenSet, GenPat; GenTimeout only the count), the
    // pattern set (GenPat), what GenColl watches (the action engine's clipped axis: 0 x, 1 y,
    // 2 z, 3 x or z; the field engine's surface: 0 land, 1 wall, 2 ceiling, 3 a hit, -1 none)
    // and its option bits.
    int32_t interval = 0, count = 0, pattern = 0, axis = 0;
    uint32_t collFlags = 0;
    // The children: the action engine's binds or the field engine's, one of them empty.
    std::vector<MotionBind> binds;
    std::vector<FieldBind> fieldBinds;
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
    const char16_t* genTimeout = nullptr;  // field engine
    std::vector<MotionBind> binds;
    std::vector<FieldBindText> fieldBinds;  // field engine, compiled with the row
};

// An option word and the value it stands for.
struct MotionWord {
    const char16_t* word;
    uint32_t value;
};

// What the engines' languages differ in: the lock-on option words, the collision generator's
// axis (or surface) words, whether a rotation string's second angle is the end of the angle
// range (the range being their difference) or the range itself, and what a collision word that
// is none of the words stands for.
struct MotionDialect {
    std::span<const MotionWord> lockonWords;
    std::span<const MotionWord> collisionWords;
    bool secondAngleIsRange = false;
    int32_t unknownCollisionWord = 0;
};

// The action engine's words: "continue", "xz", "rotx"; axes "x", "y", "z", "xz", any other
// word meaning "x"; the second angle ends the range.
const MotionDialect& actionDialect();
// The field engine's words: "continue", "xz", "rotx", "strict"; surfaces "land", "wall",
// "ceil", "hit", any other word meaning none (-1, never met); the second angle is the range.
const MotionDialect& fieldDialect();

// The steps of the rows: per row, in this order, one step for each present, non-empty value
// (move, lockon, rot or rots, drot or drots, rotYTop when true, genRand, genSet, genPat,
// genColl, genTimeout), each with the row's frame (a negative one as 0); the generators only
// when the row has binds, each with its own copy of them (field binds compiled once per row).
std::vector<MotionStep> compileMotionSteps(std::span<const EventRow> rows,
                                           const MotionDialect& dialect);

}  // namespace kel
