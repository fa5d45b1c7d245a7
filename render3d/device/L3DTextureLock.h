#pragma once
// A locked rectangle of a texture's top level, unlocked when the guard goes, so that a fatal
// report thrown while the pixels are written leaves the texture usable.
#include <cstdint>

#include "render3d/device/L3DTexture.h"

class L3DTextureLock {
public:
    L3DTextureLock(L3DTexture& texture, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
        : texture_(texture), rows_(texture.Lock(x, y, width, height, pitch_)) {}
    ~L3DTextureLock() { texture_.texture->UnlockRect(0); }
    L3DTextureLock(const L3DTextureLock&) = delete;
    L3DTextureLock& operator=(const L3DTextureLock&) = delete;

    uint8_t* rows() const { return rows_; }
    int32_t pitch() const { return pitch_; }

private:
    L3DTexture& texture_;
    int32_t pitch_ = 0;
    uint8_t* rows_;
};
