#pragma once
// Screen rectangles filtered bilinearly: an opaque white rectangle with one rhw of 1 whose u
// follows x alone and v follows y alone, as screen passes draw when they stretch or shrink a
// target. Every pixel of a column then reads the same two texel columns with the same weight,
// and every pixel of a row the same two texel rows, so each texel row needed is read, unpacked
// and mixed across once for a whole band of pixel rows, and each pixel only mixes two such
// rows. The arithmetic of each pixel stays the one-pixel sampler's (each row's left texel plus
// the difference times the column's weight, then the top row plus the difference times the
// row's weight), and the mapping is made only where the coordinates the general path
// interpolates are certain to give the same texels and weights, so the colours are its bits.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d9/pipeline/rasterizer.h"
#include "platform/d3d9/pipeline/texel_mapping.h"

namespace platform::d3d9 {

// The two texels a pixel column (or row) reads along one axis, as the sampler addresses them
// (-1 for a BORDER texel), and the weight of the second, quantised to 1/256.
struct FilterTap {
    int first, second;
    float weight;
};

struct FilteredRectangle {
    PixelRect pixels;                // the covered pixels inside the clip
    std::vector<FilterTap> columns;  // of each pixel column from pixels.left
    std::vector<FilterTap> rows;     // of each pixel row from pixels.top
};

// Maps `rectangle` for bilinear filtering of `level`. False when the taps are not certain
// (a position within the general path's error of a texel edge or of a step of the weights'
// quantisation, coordinates that CLAMP and BORDER would limit, an rhw other than 1) or the
// rectangle covers no pixel.
bool mapFilteredRectangle(const ScreenRectangle& rectangle, const TexelLevel& level,
                          FilteredRectangle& filtered);

// Receives filtered pixels in batches of whole quads: quads[0..count) with their x, y and
// mask set (nothing else), and their colours as rows of red, green, blue and alpha, four lanes
// a quad in the order of Quad's pixels.
using FilteredQuadWriter =
    std::function<void(const Quad* quads, int count, const float* const (&colours)[4])>;

// Filters the pixels of `part` (inside filtered.pixels) in quads, handed to `write` row pair by
// row pair. With `alphaOne` the alpha of every pixel is 1 (the rectangle's diffuse alpha)
// instead of the texels'.
void sampleFilteredRectangle(const FilteredRectangle& filtered, const TexelLevel& level,
                             const PixelRect& part, bool alphaOne, const FilteredQuadWriter& write);

}  // namespace platform::d3d9
