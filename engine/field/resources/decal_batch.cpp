/*
 * Walks land triangles depth first using an explicit stack of frames, where each frame's counter
 * runs through three edge neighbours and then the fan entries. visit stamps every triangle it sees
 * but appends three vertices, and lets the walk go on, only for triangles the box touches. The
 * batch is flushed when it is full or when the texture changes.
 */
#include "engine/field/resources/decal_batch.h"

#include "engine/simulation/fixed_point.h"

namespace vor {

namespace {

constexpr uint32_t kNeighbourCount = 3;
// A fan entry is numbered kNeighbourCount + fan * kFanStride + slot.
constexpr uint32_t kFanStride = CollTriangle::kFanCapacity;

// Whether all three points lie beyond the same face of the decal's box.
bool outsideBox(const LVec (&p)[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        const auto coordinate = [axis](const LVec& v) {
            return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        };
        // Only all three corners beyond one face reject a triangle, so a triangle whose corners
        // lie outside on different faces is kept.
        if (coordinate(p[0]) > 0.5f && coordinate(p[1]) > 0.5f && coordinate(p[2]) > 0.5f)
            return true;
        if (coordinate(p[0]) < -0.5f && coordinate(p[1]) < -0.5f && coordinate(p[2]) < -0.5f)
            return true;
    }
    return false;
}

}  // namespace

void DecalBatch::project(L3DTexture* texture, CollTriangle& start, float alpha, const LMat& matrix,
                         const LVec& offset, uint32_t stamp) {
    if (texture != texture_) {
        flush();
        texture_ = texture;
    }
    matrix_ = matrix;
    offset_ = offset;
    // The alpha goes into the top byte, with white colour channels.
    colour_ = uint32_t{kel::packChannel(alpha)} << 24 | 0x00FFFFFFu;
    stamp_ = stamp;
    stack_.clear();
    // The start triangle is stamped even when it misses the box, and the walk then ends at once.
    if (visit(start)) stack_.push_back({&start, 0});
    while (!stack_.empty()) {
        CollTriangle* next = nextAdjacent(stack_.back());
        if (!next) {
            stack_.pop_back();
            continue;
        }
        // visit stamps rejected triangles too, so a triangle outside the box is not tested twice.
        if (next->stamp != stamp_ && visit(*next)) stack_.push_back({next, 0});
    }
}

CollTriangle* DecalBatch::nextAdjacent(Frame& frame) {
    const CollTriangle& t = *frame.triangle;
    while (frame.next < kNeighbourCount) {
        if (CollTriangle* n = t.neighbours[frame.next++]) return n;
    }
    while (true) {
        const uint32_t entry = frame.next - kNeighbourCount;
        // For example, entry kFanStride + 2 is slot 2 of fan 1.
        const uint32_t fan = entry / kFanStride;
        if (fan >= 3) return nullptr;
        if (CollTriangle* n = t.fans[fan][entry % kFanStride]) {
            ++frame.next;
            return n;
        }
        // A null entry ends its fan, and the walk jumps to the next fan's first entry, so entries
        // after a fan's first null are never read.
        frame.next = kNeighbourCount + (fan + 1) * kFanStride;
    }
}

bool DecalBatch::visit(CollTriangle& triangle) {
    triangle.stamp = stamp_;
    const LVec* corners[3] = {&triangle.af, &triangle.bf, &triangle.cf};
    LVec local[3];
    for (int i = 0; i < 3; ++i) LMat::TransformCoord(*corners[i], matrix_, local[i]);
    if (outsideBox(local)) return false;
    // The flush comes before appending, so a triangle's three vertices never split across batches
    // (384 is 128 triangles).
    if (count_ + 3 > kCapacity) flush();
    for (int i = 0; i < 3; ++i) {
        L3D_RENDERER_VERTEX& v = vertices_[count_++];
        v = L3D_RENDERER_VERTEX{};
        v.x = corners[i]->x + offset_.x;
        v.y = corners[i]->y + offset_.y;
        v.z = corners[i]->z + offset_.z;
        v.color = colour_;
        // The texture coordinates come from decal-space x and z, shifted from -0.5..0.5 to 0..1;
        // for example, local x of -0.5 gives u 0.
        v.u = local[i].x + 0.5f;
        v.v = local[i].z + 0.5f;
    }
    return true;
}

void DecalBatch::flush() {
    // The count is reset even when no draw callback is set.
    if (count_ > 0 && draw_) draw_(texture_, vertices_, count_);
    count_ = 0;
}

}  // namespace vor
