/*
 * Turns shapes given in whole units into corners in 1/1024 units for CpvmMeshBuilder, returning
 * *this so that calls chain. Floors, ramps and step treads go on the land layer, walls and risers
 * on the wall layer, and ceilings on their own layer. file() builds the collision file from
 * everything added so far, with the margin scaled the same way.
 */
#include "tests/engine/field/support/scenario.h"

#include <algorithm>

namespace vor::test {

using tools::writers::CpvmCeiling;
using tools::writers::CpvmFile;
using tools::writers::CpvmLand;
using tools::writers::CpvmVec;
using tools::writers::CpvmWall;

namespace {

// Scale factor from whole units to mesh coordinates.
constexpr int32_t u = kUnit;

}  // namespace

Scenario& Scenario::floor(int x0, int z0, int x1, int z1, int y, int cell) {
    // Integer division drops a remainder: x0 = 0, x1 = 5, cell = 2 gives 2 columns covering only
    // 0..4. The grid needs (columns + 1) * (rows + 1) heights, all zero, and the floor's height
    // comes from the grid origin.
    const int columns = (x1 - x0) / cell, rows = (z1 - z0) / cell;
    mesh_.addHeightGrid({x0 * u, y * u, z0 * u}, columns, rows, cell * u,
                        std::vector<int32_t>(static_cast<size_t>((columns + 1) * (rows + 1)), 0));
    return *this;
}

Scenario& Scenario::ramp(int x0, int x1, int z0, int z1, int y0, int y1, int rows, int cell) {
    // Columns step by cell, and the last one is clipped to x1 by min; x 0..5 with cell 2 gives
    // 0..2, 2..4 and 4..5.
    for (int column = x0; column < x1; column += cell) {
        for (int r = 0; r < rows; ++r) {
            // Multiplying before dividing by rows keeps the ends exact; y0 = 0, y1 = 3, rows = 2
            // gives row 0 from 0 to 1536 and row 1 from 1536 to 3072.
            const int32_t ya = y0 * u + (y1 - y0) * u * r / rows;
            const int32_t yb = y0 * u + (y1 - y0) * u * (r + 1) / rows;
            const int32_t za = z0 * u + (z1 - z0) * u * r / rows;
            const int32_t zb = z0 * u + (z1 - z0) * u * (r + 1) / rows;
            const int32_t xa = column * u, xb = std::min(column + cell, x1) * u;
            mesh_.addQuad(CpvmLand, {xa, ya, za}, {xa, yb, zb}, {xb, yb, zb}, {xb, ya, za});
        }
    }
    return *this;
}

Scenario& Scenario::wall(int x0, int z0, int x1, int z1, int bottom, int top) {
    mesh_.addQuad(CpvmWall, {x0 * u, bottom * u, z0 * u}, {x0 * u, top * u, z0 * u},
                  {x1 * u, top * u, z1 * u}, {x1 * u, bottom * u, z1 * u});
    return *this;
}

Scenario& Scenario::walls(int x0, int z0, int x1, int z1, int bottom, int top) {
    wall(x1, z0, x0, z0, bottom, top);  // facing +z
    wall(x0, z0, x0, z1, bottom, top);  // facing +x
    wall(x0, z1, x1, z1, bottom, top);  // facing -z
    wall(x1, z1, x1, z0, bottom, top);  // facing -x
    return *this;
}

Scenario& Scenario::ceiling(int x0, int z0, int x1, int z1, int y) {
    mesh_.addQuad(CpvmCeiling, {x0 * u, y * u, z0 * u}, {x1 * u, y * u, z0 * u},
                  {x1 * u, y * u, z1 * u}, {x0 * u, y * u, z1 * u});
    return *this;
}

Scenario& Scenario::room(int x0, int z0, int x1, int z1, int wallHeight) {
    // Uses floor's defaults, height 0 and cells of 2 units, so the room's x and z extents should
    // be even to be fully covered.
    floor(x0, z0, x1, z1);
    return walls(x0, z0, x1, z1, 0, wallHeight);
}

Scenario& Scenario::steps(int x0, int x1, int z0, int depth, int rise, int count) {
    for (int i = 0; i < count; ++i) {
        // rise is already in 1/1024 units and is not scaled by u, unlike x and z; with rise 256
        // the treads sit at 256, 512 and so on.
        const int32_t y = rise * (i + 1);
        const int32_t za = (z0 + depth * i) * u, zb = (z0 + depth * (i + 1)) * u;
        mesh_.addQuad(CpvmLand, {x0 * u, y, za}, {x0 * u, y, zb}, {x1 * u, y, zb}, {x1 * u, y, za});
        // Each riser spans from the previous tread height (0 for the first) up to this tread, at
        // the tread's front edge za.
        mesh_.addQuad(CpvmWall, {x0 * u, y - rise, za}, {x0 * u, y, za}, {x1 * u, y, za},
                      {x1 * u, y - rise, za});
    }
    return *this;
}

Scenario& Scenario::heightGrid(int x0, int z0, int columns, int rows, int cell,
                               const std::vector<int32_t>& heights) {
    // The grid origin is at height 0, so the given heights are absolute.
    mesh_.addHeightGrid({x0 * u, 0, z0 * u}, columns, rows, cell * u, heights);
    return *this;
}

Scenario& Scenario::triangle(tools::writers::CpvmLayer layer, const CpvmVec& a, const CpvmVec& b,
                             const CpvmVec& c) {
    mesh_.addTriangle(layer, a, b, c);
    return *this;
}

CpvmFile Scenario::file(int margin) const {
    CpvmFile out;
    // The margin is scaled to mesh coordinates before the builder grows the bounds.
    mesh_.build(out, margin * u);
    return out;
}

}  // namespace vor::test
