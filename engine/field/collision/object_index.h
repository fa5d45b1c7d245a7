#pragma once
// The field engine's object index: the body cylinders of objects and the hit volumes of hit
// receivers, bullets and dynamic attacks, sorted into a quadtree over x and z or an octree over
// the map bounds, so that the hit passes and the movement solvers collect only the entries near
// a box. The engine holds one; each map load rebuilds it.
#include <cstdint>
#include <span>

#include "engine/simulation/fixed_point.h"
#include "framework/core/array.h"
#include "framework/spatial/spatial.h"

namespace vor {

using kel::FixedVec3;

// What every entry of the index embeds: its place in a cell (cell, link, mask), the record
// that owns it, which collections hand back, and what kind of record that is.
struct IndexNode {
    // An object's body cylinder or the hit volume of a shot (bullet or dynamic attack).
    enum class Kind : uint8_t { Body, Shot };

    PEL_SPATIAL_LINK link{};
    void* owner = nullptr;
    Kind kind = Kind::Body;
};

class ObjectIndex {
public:
    enum Kind : int32_t { Quadtree = 0, Octree = 1, None = 2 };

    ObjectIndex();
    ~ObjectIndex();
    ObjectIndex(const ObjectIndex&) = delete;
    ObjectIndex& operator=(const ObjectIndex&) = delete;

    // Replaces the tree by one over the bounds: kind 0 a quadtree over x and z, kind 1 an
    // octree; the trees cut the levels to their maximum. Any other kind leaves no tree, and
    // the operations below then do nothing (a collection is empty).
    void buildObjectIndex(const FixedVec3& minimum, const FixedVec3& maximum, int32_t kind,
                          uint32_t levels);
    // Kind 2 (none); the tree is destroyed. Entries still in it must not be used with another
    // tree afterwards.
    void destroyObjectIndex();

    // Puts the entry into the smallest cell holding the box clamped into the bounds, taking it
    // out of its old cell first.
    void indexInsert(const FixedVec3& cornerA, const FixedVec3& cornerB, IndexNode& node);
    void indexRemove(IndexNode& node);
    void indexSetMask(uint32_t mask, IndexNode& node);
    // The entries of that kind in the cells that may overlap the clamped box whose mask shares
    // a bit with the given one. The result stays valid until the next collection.
    std::span<IndexNode* const> indexCollect(const FixedVec3& cornerA, const FixedVec3& cornerB,
                                             uint32_t mask, IndexNode::Kind kind);

    int32_t kind() const { return kind_; }
    // The levels of the tree; 0 without one.
    uint32_t levels() const {
        return kind_ == Quadtree ? quadtree_.levels : kind_ == Octree ? octree_.levels : 0;
    }
    const FixedVec3& boundsMinimum() const { return minimum_; }
    const FixedVec3& boundsMaximum() const { return maximum_; }

private:
    PEL_SPATIAL_TREE* tree();

    FixedVec3 minimum_;
    FixedVec3 maximum_;
    int32_t kind_ = None;
    PEL_QUADTREE quadtree_{};
    PEL_OCTREE octree_{};
    PEL_ARRAY result_{};
};

}  // namespace vor
