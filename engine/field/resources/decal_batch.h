#pragma once
// Decals and shadows laid onto the land of the collision mesh: starting at one triangle, every
// triangle reached through edge neighbours and vertex fans that the decal's box touches is
// copied into a batch of textured vertices. The walk keeps its own stack, so a large decal on a
// large mesh cannot exhaust the thread's stack; a visit stamp keeps each triangle to one visit.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/field/collision/coll_triangle.h"
#include "render3d/maths/LMat.h"
#include "render3d/passes/L3DRendererVertex.h"

struct L3DTexture;

namespace vor {

class DecalBatch {
public:
    static constexpr uint32_t kCapacity = 384;
    // Draws a full or final batch: its texture and its vertices, a triangle list.
    using Draw = std::function<void(L3DTexture* texture, const L3D_RENDERER_VERTEX* vertices,
                                    uint32_t count)>;

    explicit DecalBatch(Draw draw) : draw_(std::move(draw)) {}

    // Lays the decal (matrix: world to decal space, where the decal fills -0.5 to 0.5 on each
    // axis) onto the land from the start triangle with alpha in the vertices' top byte; the
    // batch is drawn first when its texture is another. Triangles whose stamp equals the given
    // one count as visited; the visited ones get it.
    void project(L3DTexture* texture, CollTriangle& start, float alpha, const LMat& matrix,
                 const LVec& offset, uint32_t stamp);
    // Draws what the batch holds (nothing when empty) and empties it.
    void flush();
    uint32_t count() const { return count_; }

private:
    struct Frame {
        CollTriangle* triangle;
        uint32_t next;  // 0-2 the edge neighbours, then the entries of the three fans
    };

    // Stamps the triangle and appends it when the decal's box touches it.
    bool visit(CollTriangle& triangle);
    // The frame's next neighbour or fan entry, or null when all were handed out.
    static CollTriangle* nextAdjacent(Frame& frame);

    Draw draw_;
    L3DTexture* texture_ = nullptr;
    uint32_t count_ = 0;
    L3D_RENDERER_VERTEX vertices_[kCapacity] = {};
    std::vector<Frame> stack_;
    // The decal being laid.
    LMat matrix_{};
    LVec offset_{};
    uint32_t colour_ = 0;
    uint32_t stamp_ = 0;
};

}  // namespace vor
