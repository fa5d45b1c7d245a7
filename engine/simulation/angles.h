#pragma once
// Angles of the simulation: signed 32-bit integers in 1/1024 radian, a full turn being 6434;
// scripts give and get degrees, the renderer radians.
#include <cstdint>

namespace kel {

inline constexpr int32_t kFullTurn = 6434;
inline constexpr float kDegreesToRadians = 0.017453292f;
// 180 / (pi x 1024): angle units to degrees.
inline constexpr float kAngleToDegrees = 0.05595291f;
inline constexpr float kFullTurnRadians = 6.2831855f;
// An angle in radians, or an axis's summed absolute components, below this is no rotation.
inline constexpr float kTinyRotation = 0.000001f;

// Into 0 to 6434 by whole turns: 6434 stays 6434, -1 becomes 6433, 12869 becomes 1.
int32_t wrapAngle(int32_t angle);
// Degrees x 0.017453292 x 1024 rounded half away from zero.
int32_t degreesToAngle(float degrees);
// Angle x 0.05595291: 3217 (half a turn) gives 180.0005.
float angleToDegrees(int32_t angle);
float degreesToRadians(float degrees);
// Into 0 to 2 pi by whole turns of 6.2831855: reduced while above a turn, increased while below
// zero. A turn that is not finite gives 0; one beyond 4096 turns is first brought below that
// exactly, so the reduction always ends.
float wrapRadians(float radians);

}  // namespace kel
