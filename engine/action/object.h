#pragma once
// What players (and later bullets) share: position and rotation in fixed point, and the move
// model by which scripts steer them (speed toward a target speed by an accel, with a bias that
// draws the target toward the speed).
#include <cstdint>

#include "engine/action/object_model.h"
#include "engine/action/shapes/color.h"
#include "engine/simulation/fixed_point.h"
#include "render3d/maths/LQuat.h"

class L3DRenderer;

namespace kel {

// applyMove's result bits for the axis (0 x, 1 y, 2 z): the applied move differs from the
// computed one; it is nearer to zero than half the computed move; it was clipped to zero.
constexpr uint32_t moveClipped(int axis) { return 1u << (3 * axis); }
constexpr uint32_t moveCutBelowHalf(int axis) { return 2u << (3 * axis); }
constexpr uint32_t moveStopped(int axis) { return 4u << (3 * axis); }

// Move flags bit 0: the speeds are in world axes; otherwise in the object's own axes.
inline constexpr uint32_t kMoveWorldAxes = 0x1;
inline constexpr int32_t kBiasOne = 1024;

// Link flags: linked, registered with the engine, hidden (not drawn).
inline constexpr uint32_t kLinkLinked = 0x1;
inline constexpr uint32_t kLinkRegistered = 0x2;
inline constexpr uint32_t kLinkHidden = 0x4;

class Object {
public:
    virtual ~Object() = default;

    // speed = target = the given one, accel 0, bias 1.0 on every axis.
    void setSpeed(int32_t x, int32_t y, int32_t z);
    // The move of this frame from the speed (rotated by the rotation unless the speeds are in
    // world axes); the applied move starts equal to it.
    void computeMove();
    // Sets the result bits of the axes whose applied move was changed, moves, then steps the
    // speed toward the target and the target toward the speed by the bias; the current model
    // instance follows and advances one frame.
    void applyMove();
    // The current geometry's instance under the stage's light (its direction normalised);
    // nothing while the object is hidden or has no current geometry.
    void draw(L3DRenderer& renderer, const float lightDirection[3], const Color& light,
              const Color& ambient) const;

    FixedVec3 position;
    LQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
    FixedVec3 speed;
    FixedVec3 target;
    FixedVec3 accel;
    FixedVec3 bias{kBiasOne, kBiasOne, kBiasOne};
    FixedVec3 move;         // as computed
    FixedVec3 appliedMove;  // after clipping and separation
    uint32_t moveFlags = 0;
    uint32_t moveResult = 0;
    uint32_t linkFlags = 0;
    ObjectModel model;
};

// One axis of the speed step: toward the target by accel without passing it, then the target
// toward the speed by bias / 1024 (in float, truncated) while the bias is below 1024.
void stepSpeed(int32_t& speed, int32_t& target, int32_t accel, int32_t bias);

}  // namespace kel
