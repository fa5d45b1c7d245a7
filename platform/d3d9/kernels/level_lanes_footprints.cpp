// The bilinear footprints of small levels, set out once a draw for the wide kernels to read.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/d3d9/kernels/level_lanes.h"

namespace platform::d3d9 {
namespace {

// Column or row i of a level `size` texels across, addressed as the kernels address the
// columns and rows they reach; -1 for a BORDER texel.
int addressed(int i, int size, DWORD address) {
    switch (address) {
    case D3DTADDRESS_WRAP:
        return (i % size + size) % size;
    case D3DTADDRESS_BORDER:
        return i < 0 || i >= size ? -1 : i;
    default:
        return std::clamp(i, 0, size - 1);
    }
}

// The texels of row `row` (addressed; -1 for the border) at the addressed `columns`, as the
// entries hold them: the border colour's bits for BORDER texels, alpha 0xFF in the others of an
// opaque level.
void entryRow(const LevelTexels& level, const std::vector<int>& columns, int row,
              std::vector<std::uint32_t>& out) {
    out.clear();
    const std::uint32_t* texels = level.texels + static_cast<std::size_t>(row < 0 ? 0 : row) *
                                                     static_cast<std::size_t>(level.width);
    const std::uint32_t alpha = level.opaque ? 0xFF000000u : 0u;
    for (int column : columns)
        out.push_back(row < 0 || column < 0 ? level.borderBits : texels[column] | alpha);
}

}  // namespace

std::unique_ptr<std::uint32_t[]> levelFootprints(const LevelTexels& level) {
    // The columns and rows the entries read: from -kFootprintMargin to one past the size.
    const auto range = [](int size, DWORD address) {
        std::vector<int> indices;
        for (int i = -kFootprintMargin; i <= size + 1; ++i)
            indices.push_back(addressed(i, size, address));
        return indices;
    };
    const std::vector<int> columns = range(level.width, level.addressU);
    const std::vector<int> rows = range(level.height, level.addressV);
    const std::size_t across = columns.size() - 1;  // entries a row
    auto footprints =
        std::make_unique_for_overwrite<std::uint32_t[]>(4 * across * (rows.size() - 1));
    // Entries row by row, as levelFootprints lays them out: each from the texels of two rows.
    std::vector<std::uint32_t> top, bottom;
    entryRow(level, columns, rows[0], bottom);
    std::uint32_t* entry = footprints.get();
    for (std::size_t y = 0; y + 1 < rows.size(); ++y) {
        std::swap(top, bottom);
        entryRow(level, columns, rows[y + 1], bottom);
        for (std::size_t x = 0; x < across; ++x, entry += 4) {
            entry[0] = top[x];
            entry[1] = top[x + 1];
            entry[2] = bottom[x];
            entry[3] = bottom[x + 1];
        }
    }
    return footprints;
}

}  // namespace platform::d3d9
