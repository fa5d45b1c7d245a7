#include "engine/field/collision/object_index.h"

#include <cstddef>

#include "engine/field/collision/fix_box.h"

namespace vor {

namespace {

// Collections grow their result by this many entries at a time.
constexpr uint32_t kEntityResultGrowth = 1024;

}  // namespace

ObjectIndex::ObjectIndex() { pelArrayInit(&result_, sizeof(IndexNode*), kEntityResultGrowth); }

ObjectIndex::~ObjectIndex() {
    destroyObjectIndex();
    pelArrayDestroy(&result_);
}

void ObjectIndex::buildObjectIndex(const FixedVec3& minimum, const FixedVec3& maximum, int32_t kind,
                                   uint32_t levels) {
    destroyObjectIndex();
    minimum_ = minimum;
    maximum_ = maximum;
    if (kind == Quadtree) {
        const int32_t low[2] = {minimum.x, minimum.z};
        const int32_t high[2] = {maximum.x, maximum.z};
        pelQuadtreeCreate(levels, &quadtree_, offsetof(IndexNode, link), low, high);
    } else if (kind == Octree) {
        const int32_t low[3] = {minimum.x, minimum.y, minimum.z};
        const int32_t high[3] = {maximum.x, maximum.y, maximum.z};
        pelOctreeCreate(levels, &octree_, offsetof(IndexNode, link), low, high);
    } else {
        return;
    }
    kind_ = kind;
}

void ObjectIndex::destroyObjectIndex() {
    if (kind_ == Quadtree) pelQuadtreeDestroy(&quadtree_);
    if (kind_ == Octree) pelOctreeDestroy(&octree_);
    kind_ = None;
    result_.count = 0;
}

PEL_SPATIAL_TREE* ObjectIndex::tree() {
    if (kind_ == Quadtree) return &quadtree_;
    if (kind_ == Octree) return &octree_;
    return nullptr;
}

void ObjectIndex::indexInsert(const FixedVec3& cornerA, const FixedVec3& cornerB, IndexNode& node) {
    if (!tree()) return;
    FixedVec3 low = cornerA, high = cornerB;
    clampFixBox(low, high, minimum_, maximum_);
    if (kind_ == Quadtree) {
        const int32_t a[2] = {low.x, low.z};
        const int32_t b[2] = {high.x, high.z};
        pelQuadtreeInsert(&quadtree_, &node, a, b);
    } else {
        const int32_t a[3] = {low.x, low.y, low.z};
        const int32_t b[3] = {high.x, high.y, high.z};
        pelOctreeInsert(&octree_, &node, a, b);
    }
}

void ObjectIndex::indexRemove(IndexNode& node) {
    if (PEL_SPATIAL_TREE* t = tree()) pelSpatialRemove(t, &node);
}

void ObjectIndex::indexSetMask(uint32_t mask, IndexNode& node) {
    if (tree()) node.link.flags = mask;
}

std::span<IndexNode* const> ObjectIndex::indexCollect(const FixedVec3& cornerA,
                                                      const FixedVec3& cornerB, uint32_t mask,
                                                      IndexNode::Kind kind) {
    // Without a tree the result is empty: the entries of an earlier collection may belong to a
    // world that has been torn down since.
    result_.count = 0;
    if (!tree()) return {};
    FixedVec3 low = cornerA, high = cornerB;
    clampFixBox(low, high, minimum_, maximum_);
    if (kind_ == Quadtree) {
        const int32_t a[2] = {low.x, low.z};
        const int32_t b[2] = {high.x, high.z};
        pelQuadtreeCollect(a, &result_, &quadtree_, b, mask);
    } else {
        const int32_t a[3] = {low.x, low.y, low.z};
        const int32_t b[3] = {high.x, high.y, high.z};
        pelOctreeCollect(a, &result_, &octree_, b, mask);
    }
    // Bodies and shots share the tree and the mask bits; a caller casts what it gets to its
    // kind's record, so the other kind never reaches it.
    auto** entries = static_cast<IndexNode**>(result_.data);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < result_.count; ++i)
        if (entries[i]->kind == kind) entries[kept++] = entries[i];
    result_.count = kept;
    return {entries, kept};
}

}  // namespace vor
