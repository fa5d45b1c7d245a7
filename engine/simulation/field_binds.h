#pragma once
// The binds of the field engine's motions: the description of one child bullet a generator
// spawns, written by scripts as a group of five to seven entries (motion id, flags, position
// string, rotation string or strings, target-offset string, then a trackRotLimit when flags
// bit 2 is set and a timeout when flags bit 3 is set), compiled once into ranges, and drawn
// anew at every spawn.
#include <cstdint>
#include <vector>

#include "engine/simulation/angles.h"
#include "engine/simulation/random_draws.h"
#include "engine/simulation/rotation.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

// Bind flag bits.
inline constexpr uint32_t kBindFixedOffset = 0x1;    // the child's target offset is fixed
inline constexpr uint32_t kBindAttached = 0x2;       // the child rides the parent's owner
inline constexpr uint32_t kBindTrackRotLimit = 0x4;  // the entry gives the child's trackRotLimit
inline constexpr uint32_t kBindTimeout = 0x8;        // the entry gives the child's timeout

// A bind as the natives read it. Strings are null when absent; the rotation is the one string,
// or, without it, the product of the strings. trackRotLimit is in 1/1024 radian.
struct FieldBindText {
    uint32_t motion = 0;  // a motion id; 0 spawns nothing
    uint32_t flags = 0;
    const char16_t* position = nullptr;
    const char16_t* rotation = nullptr;
    std::vector<const char16_t*> rotations;
    const char16_t* targetOffset = nullptr;
    int32_t trackRotLimit = kFullTurn;
    int32_t timeout = -1;
};

// A vector drawn at each use: base + range x draw per axis (world units).
struct VectorRange {
    LVec base{0.0f, 0.0f, 0.0f};
    LVec range{0.0f, 0.0f, 0.0f};
};

// The compiled bind.
struct FieldBind {
    uint32_t motion = 0;
    uint32_t flags = 0;
    VectorRange position;
    RandomRotation rotation;
    VectorRange targetOffset;
    int32_t trackRotLimit = kFullTurn;
    int32_t timeout = -1;
};

// How many array entries the bind whose flags entry is this takes: 5, one more with bit 2
// (trackRotLimit), one more with bit 3 (timeout).
int32_t fieldBindEntryCount(int32_t flags);

// "x y z [x2 y2 z2]" gives base (x, y, z) and range (x2 - x, y2 - y, z2 - z); missing numbers
// read as 0, a null string as an empty one.
VectorRange vectorRangeFromString(const char16_t* text);

// The bind's strings read: position and target offset as ranges, the rotation string with its
// second angle as the angle range (secondAngleIsRange) or the strings composed.
FieldBind compileFieldBind(const FieldBindText& text, bool secondAngleIsRange);

// One spawn's draws of a bind, in this order: three for the position, one for the angle and,
// unless the angle is nearly 0, three for the axis, three for the target offset; in each group
// of three x takes the third draw, y the second and z the first.
struct BindPlacement {
    LVec position{0.0f, 0.0f, 0.0f};
    LQuat rotation = kIdentityRotation;
    LVec targetOffset{0.0f, 0.0f, 0.0f};
};
BindPlacement drawBindPlacement(const FieldBind& bind, const UnitDraws& draw);

}  // namespace kel
