#pragma once
#include <cstdint>

// A colour channel from a unit float: 0 at or below 0 (and for NaN), 255 at or above 1, else
// truncate(x * 255 + 0.5).
uint8_t unitToByte(float x);
