#pragma once
// The collision mesh's spatial index and the triangle queries of objects, bullets and
// scripts: a quadtree over x and z (or an octree) over the map bounds holding the triangles of
// the three layers, filtered by their kind bits. One result list serves every query, so a
// caller finishes with a result before the next query on the same mesh.
#include <cstdint>
#include <span>

#include "engine/field/collision/coll_triangle.h"
#include "framework/core/array.h"
#include "framework/spatial/spatial.h"

namespace vor {

// A bullet's step in world units, and where it met the mesh: the hit point (the end point when
// nothing was met) and the layer met (LayerNone for none).
struct BulletRay {
    LVec from{}, to{};
    LVec hitPoint{};
    int32_t hitLayer = LayerNone;
};

class CollMesh {
public:
    static constexpr uint32_t kQuadtreeLevels = 10;
    static constexpr uint32_t kOctreeLevels = 7;

    CollMesh();
    ~CollMesh();
    CollMesh(const CollMesh&) = delete;
    CollMesh& operator=(const CollMesh&) = delete;

    // Replaces the index by an empty one over the bounds: kind 1 an octree of 7 levels, any
    // other kind a quadtree of 10 over x and z.
    void build(uint32_t kind, const FixedVec3& minimum, const FixedVec3& maximum);
    // No index any more; every query then finds nothing.
    void release();
    bool exists() const { return exists_; }
    bool isOctree() const { return octree_; }
    uint32_t levels() const { return octree_ ? octreeTree_.levels : quadtree_.levels; }
    const FixedVec3& boundsMinimum() const { return minimum_; }
    const FixedVec3& boundsMaximum() const { return maximum_; }

    // Puts the triangle into the index with the box of its corners, once.
    void insertTriangle(CollTriangle& triangle);
    // Takes it out again (nothing when it is not in).
    void removeTriangle(CollTriangle& triangle);
    // The triangles of the cells that may overlap the box (clamped into the bounds) whose kind
    // bits share a bit with the mask; valid until the next query.
    std::span<CollTriangle* const> query(const FixedVec3& cornerA, const FixedVec3& cornerB,
                                         uint32_t mask);

    // The land surface vertically nearest to the position, above or below it, and the point
    // on it; null outside the bounds in x or z.
    CollTriangle* putOnLand(const FixedVec3& position, FixedVec3& point);
    // The highest land surface at or below the position and its height (untouched when there
    // is none).
    CollTriangle* findLandBelow(const FixedVec3& position, int32_t& height);
    // The land met first by the move from `from` to `to` running against it, and where; the
    // point is `to` when none is met.
    CollTriangle* findLandCrossing(const FixedVec3& from, const FixedVec3& to, FixedVec3& point);
    // The same for ceilings met by the top of an entity of the given height; the point is
    // given for its foot.
    CollTriangle* findCeilingCrossing(const FixedVec3& to, const FixedVec3& from, int32_t height,
                                      FixedVec3& point);
    // The nearest bullet-solid triangle the ray runs against within 1 unit of its start.
    void hitBullet(BulletRay& ray);

private:
    bool exists_ = false;
    bool octree_ = false;
    FixedVec3 minimum_, maximum_;
    PEL_QUADTREE quadtree_{};
    PEL_OCTREE octreeTree_{};
    PEL_ARRAY result_{};
};

}  // namespace vor
