#pragma once
// Trigonometric functions and powers of floats that give the same bits on every machine:
// computed from the float arguments with basic IEEE double operations only (square root
// included; no C library, no fused multiply-add) and rounded to float once, within one unit in
// the last place of the correctly rounded result. Animation, hit geometry and the script math
// use them so that replays and lock-step peers agree.

namespace mirel {

// Any finite argument, however large, is reduced exactly; NaN and infinities give NaN.
float DMathSin(float x);
float DMathCos(float x);
float DMathTan(float x);
// Radians in [-pi/2, pi/2] and [0, pi]; arguments outside [-1, 1] and NaN give NaN.
float DMathAsin(float x);
float DMathAcos(float x);
// Radians in [-pi/2, pi/2]; infinities give the ends.
float DMathAtan(float x);
// The angle of the point (x, y) in [-pi, pi], with the C library's rules for zeros of either
// sign and infinities; NaN in either argument gives NaN.
float DMathAtan2(float y, float x);
// a to the power b, with the C library's special cases: b = 0 or a = 1 give 1 (even with NaN
// in the other), a negative finite a and a b that is not a whole number give NaN, an odd whole
// b keeps the sign of a (zeros and infinities included).
float DMathPow(float a, float b);

}  // namespace mirel
