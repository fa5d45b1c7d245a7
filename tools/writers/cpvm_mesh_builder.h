#pragma once
// Collision meshes for "cpvm" files put together from triangles given by their corners: the
// builder derives what the file stores beside the corners (edge neighbours, vertex fans, the
// slope attribute) from the vertices the triangles share.
#include <cstdint>
#include <vector>

#include "tools/writers/cpvm_writer.h"

namespace tools::writers {

class CpvmMeshBuilder {
public:
    // Adds a triangle whose open side is where (B - A) x (C - B) points; returns its index in
    // its layer.
    int32_t addTriangle(CpvmLayer layer, const CpvmVec& a, const CpvmVec& b, const CpvmVec& c,
                        uint32_t landGroup = 0, uint32_t group = 0);
    // The quad A B C D as the triangles A B C and A C D.
    void addQuad(CpvmLayer layer, const CpvmVec& a, const CpvmVec& b, const CpvmVec& c,
                 const CpvmVec& d, uint32_t landGroup = 0, uint32_t group = 0);
    // A land grid of columns x rows square cells of the given size from the origin along +x and
    // +z, heights given per grid point row by row ((columns + 1) x (rows + 1) values added to
    // the origin's y), each cell split along its diagonal into two triangles facing up.
    void addHeightGrid(const CpvmVec& origin, int columns, int rows, int32_t cellSize,
                       const std::vector<int32_t>& heights, uint32_t landGroup = 0,
                       uint32_t group = 0);

    // Writes the three layers into the file with neighbours, fans and attributes derived, and
    // bounds that hold every vertex grown by the margin. A neighbour is the first other
    // triangle of the layer holding both ends of the edge; a fan lists every other triangle of
    // the layer touching the vertex, in index order. Throws std::invalid_argument when a fan
    // would hold more than the format's 12 entries.
    void build(CpvmFile& file, int32_t boundsMargin) const;

    // The angle between the triangle's normal and +y in 1/1024 radian, rounded down.
    static uint32_t slopeAttribute(const CpvmVec& a, const CpvmVec& b, const CpvmVec& c);

private:
    std::array<std::vector<CpvmTriangle>, 3> layers_;
};

}  // namespace tools::writers
