#pragma once
// Draws of the simulation's random generator, and the random vectors and rotations of the
// motion language made from them. The order of the draws is part of replays: each function
// states which draw goes where.
#include <functional>

#include "engine/simulation/rotation.h"
#include "framework/core/random.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

// The next output of the generator x 2^-32, in [0, 1].
float nextRandomUnit(PEL_RAND* random);

// A source of draws in [0, 1]: the engine's generator, or a scripted one.
using UnitDraws = std::function<float()>;
UnitDraws drawsFrom(PEL_RAND* random);

// Which of three consecutive draws goes to which axis: in order (x from the first), or
// reversed (x from the third, y from the second, z from the first).
enum class AxisDraws { InOrder, Reversed };

// base + range x draw per axis.
LVec drawVector(const LVec& base, const LVec& range, const UnitDraws& draw, AxisDraws order);

// One draw for the angle (base + range x draw, wrapped into 0 to 2 pi); when it is nearly 0
// the identity, with no further draw; else three draws for the axis, and the identity when the
// axis nearly vanishes, else the turn about the normalised axis.
LQuat drawRotation(const RandomRotation& r, const UnitDraws& draw, AxisDraws order);

}  // namespace kel
