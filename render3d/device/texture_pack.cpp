/*
 * Reads texture data in two ways. l3dGetTextureData parses a pack archive's "spec" member and
 * opens its pixel member. l3dLoadTextureImage finds and decodes a colour image and an optional
 * alpha image inside a registered pack, then merges them into one BGRA32 image.
 */
#include "render3d/device/texture_pack.h"

#include <cstdio>

#include "foundation/DPath.h"
#include "foundation/DSjisText.h"
#include "foundation/imagefile/image_file.h"
#include "foundation/pack/DMFile.h"
#include "foundation/pack/pack_diagnostics.h"
#include "foundation/pack/pack_registry.h"
#include "pixelconv/blit.h"
#include "render3d/diagnostics/diagnostics.h"

using mirel::DFile;
using mirel::DImage;
using mirel::DSjis;

namespace {

// Unlike kTextureExtensions, this list leaves out dgt, so only image files are looked up here.
constexpr const char* kImageExtensions = "dgi:png:jpg:jpeg:bmp";

void readSpecWord(DFile& spec, uint32_t& value, const char* archivePath) {
    uint8_t bytes[4];
    if (spec.Read(bytes, 4) != 4)
        l3dError(DSjis<"ファイル \"%s\" を読み込めませんでした。">(), archivePath);
    // Assembled little-endian whatever the host order. The top byte is widened first so that
    // shifting it by 24 stays unsigned. For example, bytes 44 54 43 43 give 0x43435444.
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Opens and decodes one image of the pack; false when it cannot be read, which the log names
// with its pack on disk before the caller's report names the image.
bool loadPackImage(uint32_t pack, const char* path, DImage& image) {
    DFile file;
    lfmOpenPackData(pack, file, path);
    if (mirel::DimgLoad(file, image)) return true;
    l3dLog(0, "[l3dLoadTextureImage] %s: the image cannot be decoded (file of %d bytes)",
           file.Describe().c_str(), file.Size());
    return false;
}

}  // namespace

bool l3dGetTextureData(DFile& file, DFile& member, uint32_t& size, bool& alpha, bool compressed) {
    // Rewinds so the archive header is read from the start. A failed seek or a non-archive file
    // returns false with no report.
    if (!file.Seek(0, mirel::DDataOverride::SeekBegin)) return false;
    mirel::DMFile archive;
    if (!archive.Open(file)) return false;
    const char* path = file.GetPath();
    DFile spec;
    if (!archive.OpenData(spec, "spec"))
        l3dError(DSjis<"[l3dGetTextureData] テクスチャファイル\"%s\"の形式が異常。">(), path);
    uint32_t magic = 0;
    // The first word of "spec" is the magic, and the second, read below, is the edge size.
    readSpecWord(spec, magic, path);
    if (magic == l3dTexturePackOpaque)
        alpha = false;
    else if (magic == l3dTexturePackAlpha)
        alpha = true;
    else
        l3dError(DSjis<"[l3dGetTextureData] テクスチャファイル\"%s\"の形式が異常。">(), path);
    readSpecWord(spec, size, path);
    // The compressed flag alone chooses which member is opened.
    if (!archive.OpenData(member, compressed ? "compress" : "raw"))
        l3dError(DSjis<"[l3dGetTextureData] テクスチャファイル\"%s\"の形式が異常。">(), path);
    return true;
}

void l3dLoadTextureImage(uint32_t pack, DImage& destination, bool& hasAlpha, const char* fileName) {
    char colourPath[mirel::DPATH_SIZE];
    lfmFindFirstExisting(colourPath, pack, fileName, kImageExtensions);
    DImage colour;
    if (!loadPackImage(pack, colourPath, colour))
        l3dErrorPack(fileName, DSjis<"[l3dLoadTextureImage] カラー画像(%s)を読み込めません">(),
                     pack);

    char alphaName[mirel::DPATH_SIZE];
    // The alpha name is the file name plus "_a", so "wall" gives "wall_a"; snprintf truncates it
    // to the path buffer.
    std::snprintf(alphaName, sizeof alphaName, "%s_a", fileName);
    char alphaPath[mirel::DPATH_SIZE];
    DImage alphaImage;
    hasAlpha = false;
    // A missing alpha image is not an error, and hasAlpha stays false.
    if (lfmFindFirstExisting(alphaPath, pack, alphaName, kImageExtensions)) {
        if (!loadPackImage(pack, alphaPath, alphaImage))
            l3dErrorPack(alphaName,
                         DSjis<"[l3dLoadTextureImage] アルファ画像(%s)を読み込めません">(), pack);
        hasAlpha = true;
        if (alphaImage.Width() != colour.Width() || alphaImage.Height() != colour.Height())
            l3dErrorPack(
                fileName,
                DSjis<"[l3dLoadTextureImage] カラー画像とアルファ画像のサイズが違う(%s)">(), pack);
    }

    const auto width = static_cast<uint32_t>(colour.Width());
    const auto height = static_cast<uint32_t>(colour.Height());
    // The old pixels are released before the destination is allocated at the colour image's size
    // with an automatic pitch.
    destination.ReleasePixels();
    destination.CreateAutoPitch(colour.Width(), colour.Height(), mirel::DImageKind::BGRA32);
    if (hasAlpha) {
        // The colour is written first, then the alpha is blitted over it at the same origin.
        mirel::DimgBlitColor(destination, colour, width, height, width, height, 0, 0);
        const auto alphaWidth = static_cast<uint32_t>(alphaImage.Width());
        const auto alphaHeight = static_cast<uint32_t>(alphaImage.Height());
        mirel::DimgBlitAlpha(destination, alphaImage, alphaWidth, alphaHeight, alphaWidth,
                             alphaHeight, 0, 0);
    } else {
        // A fixed alpha of 255 makes every pixel opaque.
        mirel::DimgBlitColorFixedAlpha(destination, colour, width, height, width, height, 255, 0);
    }
}
