/*
 * Loads images through the backend, shares them through a cache keyed by the lower-cased,
 * shortened name, and cuts rects out of them. Images and rects come from the module's pools and
 * start with one script reference. Each rect also holds an internal reference on its image, which
 * it drops when released, so an image outlives all of its rects. Text images carry no name, so
 * they stay out of the cache.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/wide_string.h"
#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {

// Cache keys are the name cut to this many units, lower-cased.
constexpr size_t kImageKeyUnits = 127;

// Only the internal count is decremented; the record goes once the sum reaches zero, e.g. internal
// 1 and script 0 gives 0 after the decrement.
void unrefImage(PEL_SPRITE_IMAGE* image) {
    if (--image->internalCount + image->scriptCount == 0) pelSpriteImageRelease(image);
}

void unrefRect(PEL_SPRITE_RECT* rect) {
    if (--rect->internalCount + rect->scriptCount == 0) pelSpriteRectRelease(rect);
}

namespace {

PEL_SPRITE_IMAGE* newImage(PEL_SPRITE_CONTEXT* context, PelSpriteBackendImage* handle,
                           char16_t* name) {
    auto* image = allocate<PEL_SPRITE_IMAGE>(pools().images);
    if (!image) return nullptr;
    *image = {};
    image->name = name;
    // The creator's reference; the internal count stays zero from the zeroing above.
    image->scriptCount = 1;
    image->handle = handle;
    image->context = context;
    pelListAppend(&context->images, image);
    return image;
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

PEL_SPRITE_IMAGE* pelSpriteImageLoad(const char16_t* name, PEL_SPRITE_CONTEXT* context) {
    char16_t key[kImageKeyUnits + 1];
    pelStrCopy(name, key, sizeof key / sizeof key[0]);
    pelStrToLower(key);
    // A hit adds a script reference without touching the backend, so names alike in their first
    // 127 units, ignoring case, share one image.
    if (auto* cached = static_cast<PEL_SPRITE_IMAGE*>(pelHashFind(&context->imageCache, key))) {
        ++cached->scriptCount;
        return cached;
    }
    const PEL_SPRITE_BACKEND& backend = context->backend;
    // The backend gets the name as passed, not the key.
    PelSpriteBackendImage* handle = backend.imageLoad(backend.user, 0, name);
    if (!handle) return nullptr;
    // The image owns the duplicated key, and the cache keeps that same pointer as its key.
    PEL_SPRITE_IMAGE* image = newImage(context, handle, pelStrDup(key));
    if (image) pelHashInsert(&context->imageCache, image->name, image);
    return image;
}

PEL_SPRITE_IMAGE* pelSpriteImageCreateText(uint32_t width, uint32_t height,
                                           PEL_SPRITE_CONTEXT* context) {
    const PEL_SPRITE_BACKEND& backend = context->backend;
    PelSpriteBackendImage* handle = backend.imageCreate(backend.user, width, height);
    if (!handle) return nullptr;
    return newImage(context, handle, nullptr);
}

void pelSpriteImageRelease(PEL_SPRITE_IMAGE* image) {
    PEL_SPRITE_CONTEXT* const context = image->context;
    // The cache entry is removed before the name is freed, because the name is the entry's key.
    unlinkFrom(&context->images, image);
    context->backend.imageRelease(image->handle);
    if (image->name) {
        pelHashRemove(&context->imageCache, image->name);
        std::free(image->name);
    }
    pelMempoolFreeBlock(image, &pools().images);
}

PEL_SPRITE_RECT* pelSpriteRectCreate(PEL_SPRITE_IMAGE* image, const PEL_SPRITE_RECT_DESC& desc) {
    uint32_t imageWidth = 0, imageHeight = 0;
    image->context->backend.imageSize(&imageWidth, &imageHeight, image->handle);
    auto* rect = allocate<PEL_SPRITE_RECT>(pools().rects);
    if (!rect) return nullptr;
    *rect = {};
    rect->scriptCount = 1;
    rect->image = image;
    // Each edge is clamped to the image, and the size to what remains. In a 100-wide image, x 90
    // with width 30 gives width 10, and x 120 gives x 100 with width 0.
    rect->x = std::min(desc.x, imageWidth);
    rect->width = std::min(desc.width, imageWidth - rect->x);
    rect->y = std::min(desc.y, imageHeight);
    rect->height = std::min(desc.height, imageHeight - rect->y);
    rect->originX = desc.originX;
    rect->originY = desc.originY;
    rect->renderer = desc.renderer;
    rect->edges[0] = -static_cast<float>(rect->originX);
    rect->edges[1] = -static_cast<float>(rect->originY);
    // Widening to 64 bits keeps the unsigned-minus-signed difference from wrapping, e.g. width 32,
    // origin 16 gives edges -16 and 16.
    rect->edges[2] = static_cast<float>(static_cast<int64_t>(rect->width) - rect->originX);
    rect->edges[3] = static_cast<float>(static_cast<int64_t>(rect->height) - rect->originY);
    rect->texture[0] = static_cast<float>(rect->x);
    rect->texture[1] = static_cast<float>(rect->y);
    rect->texture[2] = static_cast<float>(static_cast<uint64_t>(rect->x) + rect->width);
    rect->texture[3] = static_cast<float>(static_cast<uint64_t>(rect->y) + rect->height);
    ++image->internalCount;
    pelListAppend(&desc.renderer->rects, rect);
    return rect;
}

void pelSpriteRectRelease(PEL_SPRITE_RECT* rect) {
    // Any pending text is cancelled first, while the rect is still linked and valid.
    pelSpriteRectCancelText(rect);
    unlinkFrom(&rect->renderer->rects, rect);
    unrefImage(rect->image);
    pelMempoolFreeBlock(rect, &pools().rects);
}
