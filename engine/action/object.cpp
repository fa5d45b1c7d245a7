/*
 * Moves an object in fixed-point units one step at a time. setSpeed sets the speed and its target
 * together and clears acceleration and drift. computeMove turns the speed into a world-space move
 * and copies it into appliedMove; applyMove then compares appliedMove with move per axis to set
 * clipped, cut-below-half and stopped flags. After that it adds the applied move to the position,
 * steps each speed toward its target and places the model, so computeMove must run before
 * applyMove in each step.
 */
#include "engine/action/object.h"

#include <cstdlib>

#include "engine/simulation/motion_interpreter.h"
#include "render3d/maths/LMat.h"

namespace kel {

namespace {

// |applied| < |computed >> 1|, the halving an arithmetic shift.
bool cutBelowHalf(int32_t applied, int32_t computed) {
    // The sums are taken in 64 bits so that llabs of INT32_MIN does not overflow. For computed 10
    // the half is 5, and applied 4 counts while 5 does not; for computed -9 the shift gives -5, so
    // applied -4 counts.
    return std::llabs(static_cast<int64_t>(applied)) <
           std::llabs(static_cast<int64_t>(computed >> 1));
}

// Clamps instead of wrapping: INT32_MAX + 1 gives INT32_MAX.
int32_t addSaturated(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

}  // namespace

void Object::setSpeed(int32_t x, int32_t y, int32_t z) {
    // With speed already equal to target, stepSpeed has nothing to approach, and bias kBiasOne
    // turns off the target drift.
    speed = target = FixedVec3{x, y, z};
    accel = FixedVec3{};
    bias = FixedVec3{kBiasOne, kBiasOne, kBiasOne};
}

void Object::computeMove() {
    if (moveFlags & kMoveWorldAxes) {
        // With world axes the speed is used as it is, ignoring the rotation.
        move = speed;
    } else {
        LMat m;
        LQuat::ToMatrix(rotation, m);
        const float sx = static_cast<float>(speed.x);
        const float sy = static_cast<float>(speed.y);
        const float sz = static_cast<float>(speed.z);
        // The speed is multiplied as a row vector by the rotation matrix, so each world axis sums
        // one column, rounded back to whole fixed-point units.
        move.x = roundToInt32(sx * m.m[0][0] + sy * m.m[1][0] + sz * m.m[2][0]);
        move.y = roundToInt32(sx * m.m[0][1] + sy * m.m[1][1] + sz * m.m[2][1]);
        move.z = roundToInt32(sx * m.m[0][2] + sy * m.m[1][2] + sz * m.m[2][2]);
    }
    // The applied move starts equal to the computed one, so an axis left untouched sets no flags
    // in applyMove.
    appliedMove = move;
}

void Object::applyMove() {
    const FixedVec3 previous = position;
    // The flags are rebuilt on each call, so they only describe this step.
    moveResult = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t computed = axisOf(move, axis);
        const int32_t applied = axisOf(appliedMove, axis);
        if (applied != computed) {
            moveResult |= moveClipped(axis);
            if (cutBelowHalf(applied, computed)) moveResult |= moveCutBelowHalf(axis);
            // Stopped is flagged only when the applied move is 0 and differs from the computed
            // one.
            if (applied == 0) moveResult |= moveStopped(axis);
        }
        int32_t& p = axisOf(position, axis);
        p = addSaturated(p, applied);
        // The speed changes after the position has moved, so the new speed only shows in the next
        // computeMove.
        stepSpeed(axisOf(speed, axis), axisOf(target, axis), axisOf(accel, axis),
                  axisOf(bias, axis));
    }
    // The model receives both the previous and the new position.
    model.place(previous.toFloat(), position.toFloat(), rotation);
}

void stepSpeed(int32_t& speed, int32_t& target, int32_t accel, int32_t bias) {
    stepSpeedToward(speed, target, accel);
    // Drift happens only when bias is below kBiasOne: the target moves by (speed - target) x bias
    // / 1024. For speed 200, target 100 and bias 512 the pull is 50, and the target becomes 150.
    if (bias < kBiasOne) {
        const float pull = (static_cast<float>(speed) - static_cast<float>(target)) *
                           static_cast<float>(bias) / 1024.0f;
        target = addSaturated(target, toInt32(pull));
    }
}

}  // namespace kel
