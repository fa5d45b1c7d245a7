/*
 * Builds collision meshes from triangles given by their corners. The add methods compute each
 * triangle's slope attribute at once and append it to one of three layer lists. build copies the
 * layers into a CpvmFile, then derives edge neighbours and vertex fans per layer by matching exact
 * integer vertex coordinates, and finally sets bounds around every vertex. Triangles of different
 * layers never link, and because build is const it can be called again with the same result.
 */
#include "tools/writers/cpvm_mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

namespace tools::writers {

namespace {

// The largest fan the format holds.
constexpr size_t kMaxFan = 12;

using VertexKey = std::tuple<int32_t, int32_t, int32_t>;

// Vertices are shared only when all three coordinates are exactly equal; nearby points do not
// link.
VertexKey keyOf(const CpvmVec& v) { return {v.x, v.y, v.z}; }

const CpvmVec& corner(const CpvmTriangle& t, int i) { return i == 0 ? t.a : i == 1 ? t.b : t.c; }

// Derives neighbours and fans within one layer.
void linkLayer(std::vector<CpvmTriangle>& layer) {
    // Every triangle touching a vertex, in index order.
    std::map<VertexKey, std::vector<int32_t>> touching;
    // The lists come out in ascending index order because i only grows. The back() check stops a
    // triangle with two equal corners from being listed twice.
    for (size_t i = 0; i < layer.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            std::vector<int32_t>& list = touching[keyOf(corner(layer[i], k))];
            if (list.empty() || list.back() != static_cast<int32_t>(i))
                list.push_back(static_cast<int32_t>(i));
        }
    }
    // Edge k runs from corner k to corner k + 1. Its neighbour is the lowest-index other triangle
    // touching both ends, or -1 when there is none. For the quad triangles 0 = A B C and 1 = A C
    // D, triangle 0's C-A edge gets 1 and triangle 1's A-C edge gets 0.
    for (size_t i = 0; i < layer.size(); ++i) {
        CpvmTriangle& t = layer[i];
        const int32_t self = static_cast<int32_t>(i);
        for (int k = 0; k < 3; ++k) {
            const std::vector<int32_t>& atStart = touching[keyOf(corner(t, k))];
            const std::vector<int32_t>& atEnd = touching[keyOf(corner(t, (k + 1) % 3))];
            t.neighbours[k] = -1;
            for (int32_t other : atStart) {
                if (other != self && std::find(atEnd.begin(), atEnd.end(), other) != atEnd.end()) {
                    t.neighbours[k] = other;
                    break;
                }
            }
            t.fans[k].clear();
            for (int32_t other : atStart)
                if (other != self) t.fans[k].push_back(other);
            // When this throws, file.layers has already been assigned and may be only partly
            // linked.
            if (t.fans[k].size() > kMaxFan)
                throw std::invalid_argument("CpvmMeshBuilder: more than 12 triangles at a vertex");
        }
    }
}

}  // namespace

// The normal is (B - A) x (C - B), computed in double so integer coordinates cannot overflow. cos
// = n.y / |n| is clamped against rounding, and acos * 1024 is floored: facing up gives 0, a
// vertical wall 1608, and facing down 3216. A zero-area triangle gives 0.
uint32_t CpvmMeshBuilder::slopeAttribute(const CpvmVec& a, const CpvmVec& b, const CpvmVec& c) {
    const double e0[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double e1[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
    const double n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                         e0[0] * e1[1] - e0[1] * e1[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0) return 0;
    const double cosine = std::clamp(n[1] / length, -1.0, 1.0);
    return static_cast<uint32_t>(std::floor(std::acos(cosine) * 1024.0));
}

int32_t CpvmMeshBuilder::addTriangle(CpvmLayer layer, const CpvmVec& a, const CpvmVec& b,
                                     const CpvmVec& c, uint32_t landGroup, uint32_t group) {
    CpvmTriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.attribute = slopeAttribute(a, b, c);
    t.landGroup = landGroup;
    t.group = group;
    layers_[layer].push_back(t);
    // Neighbours and fans stay at their defaults until build links the layer.
    return static_cast<int32_t>(layers_[layer].size() - 1);
}

void CpvmMeshBuilder::addQuad(CpvmLayer layer, const CpvmVec& a, const CpvmVec& b, const CpvmVec& c,
                              const CpvmVec& d, uint32_t landGroup, uint32_t group) {
    addTriangle(layer, a, b, c, landGroup, group);
    addTriangle(layer, a, c, d, landGroup, group);
}

// Heights are row-major with row along z, so columns 2 and rows 1 need 6 values, and point(1, 1)
// reads heights[1 * 3 + 1]. Each cell adds two triangles, and with B at z + 1 the normal comes out
// as +y.
void CpvmMeshBuilder::addHeightGrid(const CpvmVec& origin, int columns, int rows, int32_t cellSize,
                                    const std::vector<int32_t>& heights, uint32_t landGroup,
                                    uint32_t group) {
    if (heights.size() != size_t(columns + 1) * size_t(rows + 1))
        throw std::invalid_argument("CpvmMeshBuilder: one height per grid point");
    auto point = [&](int column, int row) {
        return CpvmVec{origin.x + column * cellSize,
                       origin.y + heights[size_t(row) * size_t(columns + 1) + size_t(column)],
                       origin.z + row * cellSize};
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Walking -z side, +z side: A(x, z) B(x, z+1) C(x+1, z+1) D(x+1, z) faces up.
            addQuad(CpvmLand, point(column, row), point(column, row + 1),
                    point(column + 1, row + 1), point(column + 1, row), landGroup, group);
        }
    }
}

// Before the first vertex sets low and high they stay at zero, so with no triangles the bounds are
// just the margin around the origin.
void CpvmMeshBuilder::build(CpvmFile& file, int32_t boundsMargin) const {
    file.layers = layers_;
    bool any = false;
    CpvmVec low, high;
    for (std::vector<CpvmTriangle>& layer : file.layers) {
        linkLayer(layer);
        for (const CpvmTriangle& t : layer) {
            for (int k = 0; k < 3; ++k) {
                const CpvmVec& v = corner(t, k);
                if (!any) low = high = v;
                any = true;
                low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
                high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
            }
        }
    }
    file.boundsMinimum = {low.x - boundsMargin, low.y - boundsMargin, low.z - boundsMargin};
    file.boundsMaximum = {high.x + boundsMargin, high.y + boundsMargin, high.z + boundsMargin};
}

}  // namespace tools::writers
