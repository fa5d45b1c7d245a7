#pragma once
// The default-pack path "sys/posteffect/<name>" of a noise texture name of at most 32 units,
// and the scroll a noise starts with.
#include <cstddef>

inline void postEffectNoisePath(const char16_t (&name)[32], char16_t (&path)[48]) {
    static constexpr char16_t kPrefix[] = u"sys/posteffect/";
    size_t n = 0;
    for (; kPrefix[n]; ++n) path[n] = kPrefix[n];
    for (size_t i = 0; i < 32 && name[i]; ++i) path[n++] = name[i];
    path[n] = 0;
}

// A noise's scale (1 / size), speed, and offsets one step before 0, so that the first
// animation brings them to 0.
template <class Noise, class Scroll>
void postEffectStartNoise(const Noise& from, Scroll& to) {
    to.invSizeX = 1.0f / from.sizeX;
    to.invSizeY = 1.0f / from.sizeY;
    to.speedX = from.speedX;
    to.speedY = from.speedY;
    to.offsetX = -from.speedX;
    to.offsetY = -from.speedY;
}
