/*
 * Serves the backend's wipe slots. A wipe source holds one grey level per pixel of an image; it is
 * loaded once per lower-cased name, listed in the set and shared through the set's wipe cache.
 * Every wipe handle has its own texture of the source's size and records a mode and a threshold.
 * wipeGetHandle rebuilds that texture from the source's levels only when the mode or threshold
 * differs from what was last built. A source lives as long as at least one wipe still uses it.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/script/unit_to_byte.h"
#include "engine/sprite/device_set.h"
#include "engine/sprite/file_closer.h"
#include "engine/sprite/pixel_rows.h"
#include "foundation/DImageKind.h"
#include "framework/core/report.h"
#include "framework/core/wide_string.h"
#include "render3d/device/L3DTextureLock.h"

namespace {

constexpr const char* kLoadTag = "wipeLoad";

// Reads the image as grey levels into a new source, listed and cached under the key.
Sprite2WipeSource* loadSource(Sprite2DeviceSet* set, uint32_t where, const char16_t* name,
                              const char16_t* key) {
    // The file closes on every return through the Sprite2File owner.
    Sprite2File file(sprite2OpenFile(where, name));
    if (!file) return nullptr;
    PEL_IMAGE_INFO info{};
    const PEL_STATUS status = pelImageGetInfo(&info, file.get());
    std::unique_ptr<PEL_IMAGE_STORED_FORMAT, decltype(&std::free)> formats(info.storedFormats,
                                                                           &std::free);
    if (status != PEL_OK) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] 画像形式を認識できませんでした(%ls)", kLoadTag,
                  name);
        return nullptr;
    }
    // One 32-bit word per pixel, matching the row pitch of width × 4 passed to the loader.
    std::vector<uint32_t> words(size_t{info.width} * info.height);
    if (pelImageLoad(&info, file.get(), info.width * 4, PEL_IMAGE_KIND_ARGB8888, words.data(),
                     info.height) != PEL_OK) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] ファイルを読み込めませんでした(%ls)", kLoadTag,
                  name);
        return nullptr;
    }
    auto* source = new Sprite2WipeSource;
    source->levels.resize(words.size());
    // Each pixel is reduced to a single grey level; the decoded words are freed on return.
    for (size_t i = 0; i < words.size(); ++i) source->levels[i] = sprite2Luma(words[i]);
    source->set = set;
    source->width = info.width;
    source->height = info.height;
    // The lower-cased key is stored as the name, so the cache entry and wipeSourceDestroy use the
    // same string.
    pelStrCopy(key, source->name, std::size(source->name));
    // The source's wipe list links through each Sprite2Wipe's link member.
    pelListInit(&source->wipes, offsetof(Sprite2Wipe, link), nullptr, nullptr);
    pelListAppend(&set->wipeSources, source);
    // The cache is keyed by the source's own name buffer, which lasts exactly as long as the
    // source.
    pelHashInsert(&set->wipeCache, source->name, source);
    return source;
}

}  // namespace

PelSpriteBackendWipe* wipeLoad(void* user, uint32_t where, const char16_t* name) {
    Sprite2DeviceSet* set = sprite2Set(user);
    char16_t key[128] = {};
    pelStrCopy(name ? name : u"", key, std::size(key));
    // Lower-casing makes lookups ignore case: two names that differ only in case share one source.
    pelStrToLower(key);
    auto* source = static_cast<Sprite2WipeSource*>(pelHashFind(&set->wipeCache, key));
    // where and name are read only when the cache misses.
    if (!source) source = loadSource(set, where, name, key);
    if (!source) return nullptr;
    mirel::rcptr<L3DTexture> texture =
        sprite2CreateTexture(set, "", source->width, source->height, kLoadTag);
    if (!texture) return nullptr;
    auto* wipe = new Sprite2Wipe;
    wipe->source = source;
    wipe->width = static_cast<float>(source->width);
    wipe->height = static_cast<float>(source->height);
    // 2 bytes per texel for A4R4G4B4 and 4 for any other kind; sprite2BuildWipeMask writes the
    // mask in that size.
    wipe->texelBytes =
        texture->pixelKind == static_cast<uint32_t>(mirel::DImageKind::A4R4G4B4) ? 2 : 4;
    wipe->texture = std::move(texture);
    pelListAppend(&source->wipes, wipe);
    return reinterpret_cast<PelSpriteBackendWipe*>(wipe);
}

void wipeSourceDestroy(Sprite2DeviceSet* set, Sprite2WipeSource* source) {
    // The cache entry is removed while source->name is still valid, before the record is deleted.
    pelHashRemove(&set->wipeCache, source->name);
    pelListRemove(&set->wipeSources, &source->link);
    delete source;
}

void wipeRelease(PelSpriteBackendWipe* handle) {
    Sprite2Wipe* wipe = sprite2Wipe(handle);
    // The source is kept aside because the wipe that points to it is deleted first.
    Sprite2WipeSource* source = wipe->source;
    pelListRemove(&source->wipes, &wipe->link);
    delete wipe;
    if (source->wipes.count == 0) wipeSourceDestroy(source->set, source);
}

void wipeSet(PelSpriteBackendWipe* handle, int32_t mode, float threshold) {
    Sprite2Wipe* wipe = sprite2Wipe(handle);
    wipe->mode = mode;
    // A threshold from 0 to 1 is stored as a byte, so changes smaller than one step do not cause a
    // rebuild.
    wipe->threshold = unitToByte(threshold);
}

mirel::rcptr<L3DTexture> wipeGetHandle(Sprite2Wipe* wipe) {
    // A new wipe starts with mode and threshold equal to the built values (0 and 255), so a build
    // happens only once wipeSet has changed one of them.
    if (wipe->mode != wipe->builtMode || wipe->threshold != wipe->builtThreshold) {
        L3DTexture& texture = *wipe->texture;
        bool built = false;
        {
            L3DTextureLock lock(texture, 0, 0, texture.width, texture.height);
            built = sprite2BuildWipeMask(lock.rows(), lock.pitch(), texture.width, texture.height,
                                         wipe->texelBytes, wipe->source->levels.data(), wipe->mode,
                                         wipe->threshold);
        }
        // The built values stay as they were, so the next call tries again; the texture is
        // returned as it stands.
        if (!built) {
            pelReport(PEL_REPORT_ERROR, u"Error: [%s] can't support format", "wipeGetHandle");
            return wipe->texture;
        }
        wipe->builtMode = wipe->mode;
        wipe->builtThreshold = wipe->threshold;
    }
    return wipe->texture;
}
