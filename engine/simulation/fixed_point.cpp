#include "engine/simulation/fixed_point.h"

namespace kel {

int32_t toInt32(float value) {
    if (value != value) return 0;
    // 2^31 is exact in float; every float below it in magnitude truncates into the range.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t roundToInt32(float value) { return toInt32(value < 0.0f ? value - 0.5f : value + 0.5f); }

int32_t toFixed(float units) { return roundToInt32(units * kFixedOne); }

int64_t toFixed64(float units) {
    // 2^62 is exact in float and leaves room to add any 32-bit value.
    constexpr float kEnd = 4611686018427387904.0f;
    const float fixed = units * kFixedOne;
    const float rounded = fixed < 0.0f ? fixed - 0.5f : fixed + 0.5f;
    if (rounded != rounded) return 0;
    if (rounded >= kEnd) return int64_t{1} << 62;
    if (rounded <= -kEnd) return -(int64_t{1} << 62);
    return static_cast<int64_t>(rounded);
}

uint8_t packChannel(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    return static_cast<uint8_t>(roundToInt32(value * 255.0f));
}

void FixedVec3::setFromFloat(const LVec& units) {
    x = toFixed(units.x);
    y = toFixed(units.y);
    z = toFixed(units.z);
}

LVec FixedVec3::toFloat() const {
    const float scale = 1.0f / kFixedOne;
    return {static_cast<float>(x) * scale, static_cast<float>(y) * scale,
            static_cast<float>(z) * scale};
}

}  // namespace kel
