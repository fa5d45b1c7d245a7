/*
 * Checks the bitmap reader DimgLoadBitmap by building files from a BmpSpec with bmpFile, loading
 * them through LoadBytes into a DImage and reading pixels back with PixelAt. Bgr and Rgba give
 * each numbered pixel its own bytes, so a swapped row, pixel or channel shows up as a wrong
 * number. The tests cover row order by the sign of the height, 8-bit palettes, 32-bit alpha with
 * and without masks, formats the reader turns down, truncated files, and a file too short for its
 * rows never creating an image.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/imagefile/image_file.h"
#include "tests/foundation/imagefile/image_test_support.h"
#include "tests/foundation/support/image_fixtures.h"

namespace mirel {
namespace {

using tessera::test::bmpFile;
using tessera::test::BmpSpec;

// B, G, R of a 24-bit pixel numbered n.
std::string Bgr(int n) { return Bytes({n * 10 + 1, n * 10 + 2, n * 10 + 3}); }
// The RGBA32 the reader gives for it.
std::string Rgba(int n) { return Bytes({n * 10 + 3, n * 10 + 2, n * 10 + 1, 255}); }

// Three pixels a row, two rows: 9 bytes padded to 12.
std::string Rows24(int first, int second) {
    std::string out;
    // Rows24(0, 3) gives pixels 0, 1, 2 and then 3, 4, 5; each row is 9 bytes plus 3 zeros, making
    // 12, a multiple of 4.
    for (int row : {first, second})
        out += Bgr(row) + Bgr(row + 1) + Bgr(row + 2) + std::string(3, '\0');
    return out;
}

TEST(BmpReader, TwentyFourBitRowsFollowTheSignOfTheHeight) {
    DImage image;
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.rows = Rows24(0, 3);  // file row 0 holds pixels 0..2
    ASSERT_TRUE(LoadBytes(DimgLoadBitmap, bmpFile(spec), image));
    EXPECT_EQ(image.Kind(), DImageKind::RGBA32);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(PixelAt(image, 0, 0), Rgba(3));  // bottom-up: the file's last row comes first
    // Image row 1 is the file's first row, so its third pixel is pixel 2.
    EXPECT_EQ(PixelAt(image, 2, 1), Rgba(2));

    DImage topDown;
    // The same bytes with a negative height read top-down: Height still reports 2, (0, 0) is pixel
    // 0 and (2, 1) is pixel 5.
    spec.height = -2;
    ASSERT_TRUE(LoadBytes(DimgLoadBitmap, bmpFile(spec), topDown));
    EXPECT_EQ(topDown.Height(), 2);
    EXPECT_EQ(PixelAt(topDown, 0, 0), Rgba(0));
    EXPECT_EQ(PixelAt(topDown, 2, 1), Rgba(5));
}

// An 8-bit file reads as many palette entries as colours-used says (256 for 0 or above 256);
// an index past them is black, not whatever follows the palette.
TEST(BmpReader, EightBitPalettes) {
    for (uint32_t colorsUsed : {0u, 16u, 300u}) {
        SCOPED_TRACE(colorsUsed);
        // 0 and 300 both give 256 entries; 16 gives 16.
        const uint32_t entries = (colorsUsed == 0 || colorsUsed > 256) ? 256 : colorsUsed;
        BmpSpec spec;
        spec.width = 3;
        spec.bitCount = 8;
        spec.colorsUsed = colorsUsed;
        for (uint32_t i = 0; i < entries; ++i)
            spec.extra += Bytes({static_cast<int>(i), 7, 200, 0});
        spec.rows = Bytes({5, 15, 200, 0});  // 200 is past a 16-entry palette
        DImage image;
        ASSERT_TRUE(LoadBytes(DimgLoadBitmap, bmpFile(spec), image));
        EXPECT_EQ(PixelAt(image, 0, 0), Bytes({200, 7, 5, 255}));
        EXPECT_EQ(PixelAt(image, 1, 0), Bytes({200, 7, 15, 255}));
        // With 16 entries, index 200 lies past the palette and must come out opaque black; with
        // 256 entries it is entry 200, whose blue is 200.
        EXPECT_EQ(PixelAt(image, 2, 0),
                  entries == 16 ? Bytes({0, 0, 0, 255}) : Bytes({200, 7, 200, 255}));
    }
}

TEST(BmpReader, ThirtyTwoBitFilesKeepAlphaAndSkipOnlyMasksAfterAFortyByteHeader) {
    // Two 4-byte pixels make an 8-byte row, which needs no padding.
    const std::string rows = Bytes({1, 2, 3, 4, 5, 6, 7, 8});  // two pixels B, G, R, A
    const struct {
        const char* what;
        uint32_t compression;
        uint32_t headerSize;
        std::string extra;
    } cases[] = {
        {"BI_RGB", 0, 40, ""},
        {"BI_BITFIELDS after a 40-byte header", 3, 40,
         Bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0})},
        {"BI_BITFIELDS in a V4 header", 3, 108, ""},
        {"BI_BITFIELDS in a V5 header", 3, 124, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec;
        spec.width = 2;
        spec.bitCount = 32;
        spec.compression = c.compression;
        spec.headerSize = c.headerSize;
        // The expected pixels are the same in every case, so the 12 mask bytes in extra after a
        // 40-byte header must be skipped, and nothing past a V4 or V5 header may be skipped as
        // masks.
        spec.masks[0] = 0xFF0000, spec.masks[1] = 0xFF00, spec.masks[2] = 0xFF;
        spec.extra = c.extra;
        spec.rows = rows;
        DImage image;
        ASSERT_TRUE(LoadBytes(DimgLoadBitmap, bmpFile(spec), image));
        // B, G, R, A of 1, 2, 3, 4 come back as R, G, B, A of 3, 2, 1, 4: the file's alpha is kept
        // rather than set to 255.
        EXPECT_EQ(PixelAt(image, 0, 0), Bytes({3, 2, 1, 4}));
        EXPECT_EQ(PixelAt(image, 1, 0), Bytes({7, 6, 5, 8}));
    }
}

TEST(BmpReader, OtherFilesFallThrough) {
    const struct {
        const char* what;
        BmpSpec spec;
    } cases[] = {
        {"16 bits",
         [] {
             BmpSpec s;
             s.bitCount = 16;
             s.rows = std::string(4, '\1');
             return s;
         }()},
        {"4 bits",
         [] {
             BmpSpec s;
             s.bitCount = 4;
             s.extra = std::string(64, '\0');
             s.rows = std::string(4, '\1');
             return s;
         }()},
        {"RLE8",
         [] {
             BmpSpec s;
             s.bitCount = 8;
             s.compression = 1;
             s.extra = std::string(1024, '\0');
             s.rows = Bytes({1, 0, 0, 1});
             return s;
         }()},
        {"not BM",
         [] {
             BmpSpec s;
             // Changes the second byte of the signature, so the file no longer starts with "BM".
             s.type[1] = 'A';
             s.rows = std::string(4, '\1');
             return s;
         }()},
        {"12-byte core header",
         [] {
             BmpSpec s;
             s.headerSize = 12;
             s.rows = std::string(40, '\1');
             return s;
         }()},
        {"zero width",
         [] {
             BmpSpec s;
             s.width = 0;
             return s;
         }()},
        {"height beyond any image",
         [] {
             BmpSpec s;
             // INT32_MIN has no positive int32 counterpart, so no top-down height can be taken
             // from it.
             s.height = INT32_MIN;
             s.rows = std::string(64, '\0');
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DImage image;
        EXPECT_FALSE(LoadBytes(DimgLoadBitmap, bmpFile(c.spec), image));
        // A failed load must leave the image without pixels.
        EXPECT_EQ(image.Pixels(), nullptr);
    }
}

TEST(BmpReader, ShortFilesFailWithThePixelsReleased) {
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.rows = Rows24(0, 3);
    const std::string whole = bmpFile(spec);
    // Every strict prefix of a valid file, from the empty string to one byte short.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        DImage image;
        EXPECT_FALSE(LoadBytes(DimgLoadBitmap, whole.substr(0, length), image));
        EXPECT_EQ(image.Pixels(), nullptr);
    }
}

// An image that counts the times a reader made it.
class CountingImage : public DImage {
public:
    // Counts each call and then lets DImage do the work, so the test can see whether a reader
    // allocated at all.
    bool CreateAutoPitch(int32_t width, int32_t height, DImageKind kind) override {
        ++creations;
        return DImage::CreateAutoPitch(width, height, kind);
    }
    int creations = 0;
};

TEST(BmpReader, AFileTooShortForItsRowsMakesNoImage) {
    BmpSpec largest;
    // Claims the largest sides DImage allows, top-down, while supplying only two 12-byte rows.
    largest.width = DImage::kMaxSide;
    largest.height = -DImage::kMaxSide;
    largest.rows = Rows24(0, 3);
    BmpSpec small;
    small.width = 3;
    small.height = 2;
    small.rows = Rows24(0, 3);
    const std::string whole = bmpFile(small);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a gigabyte of rows claimed by a few dozen bytes", bmpFile(largest)},
        {"the last row one byte short", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingImage image;
        EXPECT_FALSE(LoadBytes(DimgLoadBitmap, c.file, image));
        // Zero creations means the file's length is checked against the rows it claims before any
        // pixels are allocated.
        EXPECT_EQ(image.creations, 0);
    }
}

}  // namespace
}  // namespace mirel
