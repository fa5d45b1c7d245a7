#pragma once
// Filtering of one texture level for whole 2x2 quads (four lanes each, as a quad or a pixel
// shader batch holds them): the same arithmetic as TextureSampler's one-pixel path, in the same
// order and precision, so every lane gets the bits that path gives. The kernels come in an SSE2
// build (four lanes at a time), an AVX2 build (eight: two quads) and an AVX-512 build
// (sixteen: four quads), the widest the processor has chosen at run time; all give the same
// bits.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/d3d9/api/d3d9_types.h"

namespace platform::d3d9 {

// One level as the kernels read it.
struct LevelTexels {
    const std::uint32_t* texels;  // ARGB, width * height, row-major
    int width, height;
    DWORD addressU, addressV;
    std::uint32_t borderBits;  // read for BORDER texels, alpha included
    bool opaque;               // X8R8G8B8: alpha of a texel reads 1
    // The level's bilinear footprints (levelFootprints), or null: the wide bilinear kernels then
    // address and load the texels of each footprint themselves.
    const std::uint32_t* footprints = nullptr;
};

// Every texel the bilinear filter reads at left columns x in [-2, width] and top rows y in
// [-2, height], as one entry of four: (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1),
// addressed as the kernels address them, the border colour's bits for BORDER texels and alpha
// 0xFF in the others of an opaque level (which unpacks to 1 exactly, as 255 * (1 / 255.0f) is
// 1). Limited coordinates reach columns and rows outside those ranges only under CLAMP and
// BORDER, where each reads what the nearest one inside does. The entries lie row by row from
// the first: entry (x, y) starts at value
// 4 * ((y + kFootprintMargin) * (width + 1 + kFootprintMargin) + x + kFootprintMargin).
std::unique_ptr<std::uint32_t[]> levelFootprints(const LevelTexels& level);

inline constexpr int kFootprintMargin = 2;  // the columns and rows before the level's first

// Red, green, blue and alpha of four lanes: c[channel][lane].
struct LaneColours {
    float c[4][4];
};

// Where lanes of red, green, blue and alpha go: one row per channel, lane 0 first.
struct LaneRows {
    float* channel[4];

    // Always inlined: the AVX2 and AVX-512 builds call it too, and an out-of-line copy the
    // linker kept from one of them could run on a processor without those instructions.
    [[gnu::always_inline]] LaneRows advanced(std::size_t lanes) const {
        return {{channel[0] + lanes, channel[1] + lanes, channel[2] + lanes, channel[3] + lanes}};
    }
};

inline LaneRows rowsOf(LaneColours& colours) {
    return {{colours.c[0], colours.c[1], colours.c[2], colours.c[3]}};
}

// Samples `level` at the lanes of `quads` whole quads (four lanes each; lanes 4q..4q+3 of u, v
// and out belong to quad q), limited first as the one-pixel sampler limits them.
using LevelQuadsFunction = void (*)(const LevelTexels& level, const float* u, const float* v,
                                    std::size_t quads, const LaneRows& out);

struct LevelLaneKernels {
    LevelQuadsFunction point;
    LevelQuadsFunction bilinear;
};

// The kernels for this processor.
const LevelLaneKernels& levelLaneKernels();

// Each build on its own, for tests that compare them.
const LevelLaneKernels& sse2LevelLaneKernels();
const LevelLaneKernels& avx2LevelLaneKernels();    // only on a processor with AVX2
const LevelLaneKernels& avx512LevelLaneKernels();  // only where hasAvx512()

// Whether the processor has the AVX-512 parts the sixteen-lane kernels use (F, VL, BW, DQ).
bool hasAvx512();

}  // namespace platform::d3d9
