#pragma once
// Fixed point of the simulation: positions, sizes and speeds are signed 32-bit integers in
// 1/1024 world units. Every conversion from float to integer goes through toInt32, so a float
// a script made up (NaN, 1e30) gives a defined integer.
#include <cstdint>

#include "render3d/maths/LVec.h"

namespace kel {

inline constexpr float kFixedOne = 1024.0f;

// The float truncated toward zero; NaN gives 0, values beyond the 32-bit range give INT32_MIN
// or INT32_MAX.
int32_t toInt32(float value);
// Rounded half away from zero, in float as the simulation states it: value + 0.5 (or - 0.5
// below zero), then truncated by toInt32.
int32_t roundToInt32(float value);
// World units to 1/1024 units: x x 1024 rounded half away from zero.
int32_t toFixed(float units);
// The same in 64 bits, for offsets that may reach past the 32-bit range before they are added:
// equal to toFixed wherever toFixed is not held at an end; NaN gives 0, and beyond 2^62 it is
// held at +-2^62.
int64_t toFixed64(float units);
// A colour channel to a byte: 255 at 1.0 or above, 0 at 0.0 or below (NaN too), else
// value x 255 rounded to the nearest.
uint8_t packChannel(float value);

struct FixedVec3 {
    int32_t x = 0, y = 0, z = 0;

    // Each component x 1024 rounded half away from zero.
    void setFromFloat(const LVec& units);
    // Back to world units: each component x 1/1024.
    LVec toFloat() const;

    bool operator==(const FixedVec3&) const = default;
};

// A component by its axis: 0 x, 1 y, 2 z.
inline int32_t& axisOf(FixedVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace kel
