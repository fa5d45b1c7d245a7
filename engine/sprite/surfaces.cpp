/*
 * Serves the backend's image-surface slots: loading an image file into a named device texture,
 * creating blank writable surfaces for text, and filling rectangles of a surface. A load first
 * asks the device for a texture already held under the CP932 name and reads the file only when
 * none exists. Each surface is a heap record listed in its device set and holding one reference to
 * its texture. Its logical size starts as the texture size times the resource scale and can be
 * changed apart from the texture. The shared open, decode and texture-creation helpers are also
 * used by the wipes.
 */
#include <cstdlib>
#include <string>

#include "engine/script/unit_to_byte.h"
#include "engine/sprite/device_set.h"
#include "engine/sprite/file_closer.h"
#include "engine/sprite/pixel_rows.h"
#include "framework/core/report.h"
#include "framework/file/file.h"
#include "framework/image/image.h"
#include "platform/os/cp932.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/device/L3DTextureLock.h"

namespace {

// Texture names are 8-bit text of at most 127 bytes (a cut never splits a double-byte
// character).
std::string textureName(const char16_t* name) {
    // A null name is treated as empty before the conversion to CP932.
    std::string text = platform::os::utf16ToCp932(name ? name : u"");
    size_t end = 0;
    // The loop steps over whole characters. For example, after 126 single-byte characters a lead
    // byte would need 2 bytes, reaching 128, so the name stops at 126 bytes.
    while (end < text.size()) {
        const size_t step = platform::os::isCp932LeadByte(static_cast<uint8_t>(text[end])) ? 2 : 1;
        if (end + step > 127) break;
        end += step;
    }
    // The min matters when the text ends in a lone lead byte, whose step of 2 can carry end past
    // the string's size.
    text.resize(std::min(end, text.size()));
    return text;
}

Sprite2Surface* addSurface(Sprite2DeviceSet* set, mirel::rcptr<L3DTexture> texture,
                           uint32_t writable, uint32_t scale) {
    auto* surface = new Sprite2Surface;
    // The logical size is the texture size times the scale: a 320×240 texture at scale 2 reports
    // 640×480.
    surface->width = texture->width * scale;
    surface->height = texture->height * scale;
    surface->texture = std::move(texture);
    surface->writable = writable;
    surface->set = set;
    pelListAppend(&set->surfaces, surface);
    return surface;
}

// False (after the fatal report) for a texture kind the backend cannot write.
bool supportedKind(const L3DTexture& texture, const char* tag) {
    // sprite2DecodeKind returns a negative value for any pixel kind that the decode and write
    // helpers do not handle.
    if (sprite2DecodeKind(texture.pixelKind) >= 0) return true;
    pelReport(PEL_REPORT_ERROR, u"Error: [%s] unsupported texture format(%d)", tag,
              static_cast<int32_t>(texture.pixelKind));
    return false;
}

// Names the file of an image that cannot be read (with its pack on disk) before the report,
// which names the image alone.
void nameUnreadableImage(PEL_FILE* file, const char* tag) {
    // Reported before the error, so the file's description appears ahead of the message that names
    // only the image.
    pelFileReportDamage(tag, pelFileDescribe(file), u"the image cannot be decoded", file);
}

// Decodes the open image into the whole top level of the texture, in the layout of its kind.
bool decodeInto(L3DTexture& texture, const PEL_IMAGE_INFO& info, PEL_FILE* file,
                const char16_t* name, const char* tag) {
    if (!supportedKind(texture, tag)) return false;
    // The lock spans the whole top level, and the decoder writes exactly texture.height rows into
    // it.
    L3DTextureLock lock(texture, 0, 0, texture.width, texture.height);
    if (!sprite2DecodeRows(texture.pixelKind, info, file, lock.rows(), lock.pitch(),
                           texture.height)) {
        nameUnreadableImage(file, tag);
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] ファイルを読み込めませんでした(%ls)", tag, name);
        return false;
    }
    return true;
}

}  // namespace

bool sprite2DecodeRows(uint32_t textureKind, const PEL_IMAGE_INFO& info, PEL_FILE* file,
                       uint8_t* rows, int32_t pitch, uint32_t rowCount) {
    const int32_t kind = sprite2DecodeKind(textureKind);
    // A non-positive pitch is refused before it is cast to unsigned for the image loader.
    if (kind < 0 || pitch <= 0) return false;
    if (pelImageLoad(&info, file, static_cast<uint32_t>(pitch), static_cast<uint32_t>(kind), rows,
                     rowCount) != PEL_OK)
        return false;
    // RGBA32 textures are decoded as the loader's 32-bit word and then have red and blue
    // exchanged, only over the rows actually decoded, i.e. the smaller of the image height and
    // rowCount.
    if (textureKind == static_cast<uint32_t>(mirel::DImageKind::RGBA32))
        sprite2SwapRedBlue(rows, pitch, info.width, std::min(info.height, rowCount));
    return true;
}

PEL_FILE* sprite2OpenFile(uint32_t where, const char16_t* name) {
    PEL_FILE* file = pelFileOpenImage(name, static_cast<int32_t>(where));
    // A file that fails to open is reported here, so callers only return null.
    if (!file) pelFileReportOpenFailed(name);
    return file;
}

mirel::rcptr<L3DTexture> sprite2CreateTexture(Sprite2DeviceSet* set, const char* name,
                                              uint32_t width, uint32_t height, const char* tag) {
    mirel::rcptr<L3DTexture> texture = set->target.device->CreateTexture(name, width, height);
    if (!texture) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] can't create texture", tag);
        return {};
    }
    // A texture of any other size is refused, because decodeInto and every lock assume the texture
    // is exactly the requested size.
    if (texture->width != width || texture->height != height) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] invalid texture size(%ux%u)(%ux%u)", tag,
                  texture->width, texture->height, width, height);
        return {};
    }
    return texture;
}

PelSpriteBackendImage* surfaceLoadImage(void* user, uint32_t where, const char16_t* name) {
    constexpr const char* kTag = "surfaceLoadImage";
    Sprite2DeviceSet* set = sprite2Set(user);
    const std::string textName = textureName(name);
    // Names equal in their first 127 CP932 bytes find the same texture; each load still gets its
    // own surface record sharing it.
    mirel::rcptr<L3DTexture> texture = set->target.device->FindTexture(textName.c_str());
    if (!texture) {
        // The file closes on every return path through the Sprite2File owner.
        Sprite2File file(sprite2OpenFile(where, name));
        if (!file) return nullptr;
        PEL_IMAGE_INFO info{};
        const PEL_STATUS status = pelImageGetInfo(&info, file.get());
        // info was zeroed, so the pointer is null unless pelImageGetInfo set it. The owner frees
        // it on every path, including a failed read of the header.
        std::unique_ptr<PEL_IMAGE_STORED_FORMAT, decltype(&std::free)> formats(info.storedFormats,
                                                                               &std::free);
        if (status != PEL_OK) {
            nameUnreadableImage(file.get(), kTag);
            pelReport(PEL_REPORT_ERROR, u"Error: [%s] 画像形式を認識できませんでした(%ls)", kTag,
                      name);
            return nullptr;
        }
        texture = sprite2CreateTexture(set, textName.c_str(), info.width, info.height, kTag);
        // On any failure the new texture reference is dropped when the function returns.
        if (!texture || !decodeInto(*texture, info, file.get(), name, kTag)) return nullptr;
    }
    // The resource scale is truncated to a whole number before it multiplies the size.
    const auto scale = static_cast<uint32_t>(set->target.resourceScale);
    return reinterpret_cast<PelSpriteBackendImage*>(addSurface(set, std::move(texture), 0, scale));
}

PelSpriteBackendImage* surfaceCreateFont(void* user, uint32_t width, uint32_t height) {
    constexpr const char* kTag = "surfaceCreateFont";
    Sprite2DeviceSet* set = sprite2Set(user);
    mirel::rcptr<L3DTexture> texture = sprite2CreateTexture(set, "", width, height, kTag);
    if (!texture || !supportedKind(*texture, kTag)) return nullptr;
    // Marked writable with scale 1, so the logical size is exactly the requested size and fontDraw
    // accepts this surface.
    return reinterpret_cast<PelSpriteBackendImage*>(addSurface(set, std::move(texture), 1, 1));
}

void surfaceRelease(PelSpriteBackendImage* image) {
    Sprite2Surface* surface = sprite2Surface(image);
    // Deleting the record also drops its texture reference.
    pelListRemove(&surface->set->surfaces, &surface->link);
    delete surface;
}

int32_t surfaceIsWritable(PelSpriteBackendImage* image) {
    return static_cast<int32_t>(sprite2Surface(image)->writable);
}

void surfaceGetSize(uint32_t* width, uint32_t* height, PelSpriteBackendImage* image) {
    const Sprite2Surface* surface = sprite2Surface(image);
    *width = surface->width;
    *height = surface->height;
}

// Only the logical size changes; fills and glyph draws still clip against the texture itself.
void surfaceSetSize(PelSpriteBackendImage* image, uint32_t width, uint32_t height) {
    Sprite2Surface* surface = sprite2Surface(image);
    surface->width = width;
    surface->height = height;
}

PEL_STATUS surfaceFill(PelSpriteBackendImage* image, uint32_t x, uint32_t y, uint32_t width,
                       uint32_t height, const float rgba[4]) {
    Sprite2Surface* surface = sprite2Surface(image);
    L3DTexture& texture = *surface->texture;
    // Clipping is to the texture, not the logical size: on a 256-wide texture, x 200 with width
    // 100 fills 56 columns.
    if (x >= texture.width || y >= texture.height) return PEL_OK;
    width = std::min(width, texture.width - x);
    height = std::min(height, texture.height - y);
    if (width == 0 || height == 0) return PEL_OK;
    // All four channels are written, alpha included.
    const uint8_t colour[4] = {unitToByte(rgba[0]), unitToByte(rgba[1]), unitToByte(rgba[2]),
                               unitToByte(rgba[3])};
    L3DTextureLock lock(texture, x, y, width, height);
    sprite2FillRows(texture.pixelKind, lock.rows(), lock.pitch(), width, height, colour);
    return PEL_OK;
}
