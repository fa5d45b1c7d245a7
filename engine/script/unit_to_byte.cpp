#include "engine/script/unit_to_byte.h"

uint8_t unitToByte(float x) {
    if (!(x > 0.0f)) return 0;  // NaN too: converting it would be undefined
    if (x >= 1.0f) return 255;
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}
