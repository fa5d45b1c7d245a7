#pragma once
// Scripts give and get angles in degrees; the maths below them works in radians. The factors
// are floats so that every conversion rounds the same way.

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
