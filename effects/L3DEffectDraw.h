#pragma once
// What effect drawing works with: the geometry a part yields, and the sorted elements handed
// to the renderer's depth-sorted pass.
#include <algorithm>
#include <cstdint>

#include "foundation/DArray.h"
#include "render3d/passes/L3DRendererVertex.h"
#include "render3d/passes/zsd_records.h"

// One part's geometry as the vertex generator appended it: its vertices start at vertexBase of
// the array, its indices (the shape's fixed list or the model's own) count from that vertex.
struct L3DEffectGeometry {
    uint32_t vertexBase = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr;
};

// One sorted element: the description the renderer copies at registration (its user record is
// the part's batch key, its flags keep the triangle order for order-independent blends) over
// the element's own vertices, reused for every instance and frame.
struct _L3D_EFFECT_ZSDPART {
    static constexpr int32_t VertexStep = 256;

    L3DZsdElementDesc element;
    mirel::DArray<L3D_RENDERER_VERTEX, VertexStep> vertices;
};

// Sets the count of a batch array. Past its capacity the array at least doubles, so that
// filling it part by part copies each element a bounded number of times (growing in fixed
// steps would copy the whole batch again at every step).
template <class Array>
void l3dEffectSetCount(Array& array, uint32_t count) {
    const int64_t doubled = std::min<int64_t>(int64_t{array.Capacity()} * 2, INT32_MAX / 2);
    if (count > static_cast<uint32_t>(array.Capacity()))
        array.Reserve(std::max<int64_t>(count, doubled));
    array.SetCount(static_cast<int32_t>(count));
}

// The vertex colour of a colour (r, g, b, a): each channel 0 at or below 0 (NaN included), 255
// at or above 1, otherwise rounded to the nearest of 255 steps; ARGB.
uint32_t l3dEffectPackColour(const float colour[4]);
