/*
 * Queues blended geometry for the end-of-frame depth-sorted pass and draws it. Register copies
 * each accepted element's vertices and indices into pooled records, sorts its triangles farthest
 * first unless told to keep their order, and pushes the group onto the list at head. Draw sorts
 * the groups by key and walks them from the largest key down. It merges consecutive matching
 * elements in the batch buffers and calls each run's callback with that run's fog set, then
 * returns every record to the free lists. Release drops the pools and all scratch storage.
 */
#include "render3d/passes/zsd_pass.h"

#include <algorithm>
#include <cstring>

#include "render3d/diagnostics/diagnostics.h"
#include "render3d/passes/radix_sort.h"

namespace {

template <class Chunks>
void clearList(Chunks& chunks) {
    chunks._EraseAllNodes();
}

float squaredLength(float x, float y, float z) { return x * x + y * y + z * z; }

}  // namespace

bool l3dIndicesInRange(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount,
                       const char* caller) {
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            // Stops at the first bad index, so a broken element costs one log line and is dropped
            // whole.
            l3dLog(1, "[%s] index %u of %u vertices at %u: not drawn", caller, indices[i],
                   vertexCount, i);
            return false;
        }
    }
    return true;
}

_L3D_RENDERER_ZSD_REGISTGROUP* L3DZsdPass::takeGroup() {
    // The pool grows one chunk at a time; reserving Count slots is enough because the free list is
    // empty here, and records go out from the top, so a new chunk's last record is taken first.
    if (freeGroupCount == 0) {
        mirel::rcptr<_L3D_RENDERER_ZSD_REGISTGROUP_ALLOC> chunk;
        chunk.Create();
        groupChunks.AddTail(chunk);
        constexpr uint32_t n = _L3D_RENDERER_ZSD_REGISTGROUP_ALLOC::Count;
        freeGroups.Reserve(n);
        for (uint32_t i = 0; i < n; ++i) freeGroups[i] = &chunk->records[i];
        freeGroupCount = n;
    }
    return freeGroups[--freeGroupCount];
}

_L3D_RENDERER_ZSD_REGISTELEMENT* L3DZsdPass::takeElement() {
    if (freeElementCount == 0) {
        mirel::rcptr<_L3D_RENDERER_ZSD_REGISTELEMENT_ALLOC> chunk;
        chunk.Create();
        elementChunks.AddTail(chunk);
        constexpr uint32_t n = _L3D_RENDERER_ZSD_REGISTELEMENT_ALLOC::Count;
        freeElements.Reserve(n);
        for (uint32_t i = 0; i < n; ++i) freeElements[i] = &chunk->records[i];
        freeElementCount = n;
    }
    return freeElements[--freeElementCount];
}

void L3DZsdPass::Register(const L3DZsdRegistration& registration, const L3DFogBlock& fog) {
    _L3D_RENDERER_ZSD_REGISTGROUP* group = takeGroup();
    const float* p = registration.position;
    // The squared length orders distances the same way as the length itself, so no square root is
    // taken.
    group->key = squaredLength(p[0], p[1], p[2]);
    group->fog = fog;
    group->elements = nullptr;
    // Pushed at the front, so head lists groups newest first; Draw's drawing order comes from the
    // sort, not from this list.
    group->next = head;
    head = group;
    ++groupCount;

    // tail holds the address of the last next pointer, so elements are appended in their given
    // order without walking the list.
    _L3D_RENDERER_ZSD_REGISTELEMENT** tail = &group->elements;
    for (const L3DZsdElementDesc* desc = registration.first; desc; desc = desc->next) {
        // A rejected element is skipped while the group stays registered, possibly with no
        // elements.
        if (!l3dIndicesInRange(desc->indices, desc->indexCount, desc->vertexCount,
                               "L3DRenderer::RegistZsdElement"))
            continue;
        _L3D_RENDERER_ZSD_REGISTELEMENT* element = takeElement();
        element->next = nullptr;
        element->callback = desc->callback;
        element->user = desc->user;
        element->vertexCount = desc->vertexCount;
        element->vertices.Reserve(desc->vertexCount);
        if (desc->vertexCount > 0)
            std::memcpy(element->vertices.Items(), desc->vertices,
                        desc->vertexCount * sizeof(L3D_RENDERER_VERTEX));

        const uint16_t* indices = desc->indices;
        uint32_t indexCount = desc->indexCount;
        // SortTriangles leaves its result in the shared sortedIndices, so the result is copied
        // into this element before the next element sorts.
        if ((desc->flags & L3DZsdElementDesc::FlagKeepOrder) == 0) {
            SortTriangles(desc->positions, desc->indices, desc->indexCount, desc->flags);
            indices = sortedIndices.Items();
            indexCount = sortedIndexCount;
        }
        element->indexCount = indexCount;
        element->indices.Reserve(indexCount);
        if (indexCount > 0)
            std::memcpy(element->indices.Items(), indices, indexCount * sizeof(uint16_t));

        *tail = element;
        tail = &element->next;
    }
}

void L3DZsdPass::SortTriangles(const L3D_RENDERER_VERTEX* positions, const uint16_t* indices,
                               uint32_t indexCount, uint32_t flags) {
    // Fewer than 3 indices are copied unchanged; otherwise only whole triangles are kept, e.g. 8
    // indices give 2 triangles and 6 sorted indices.
    if ((flags & L3DZsdElementDesc::FlagKeepOrder) != 0 || indexCount < 3) {
        sortedIndices.Reserve(indexCount);
        if (indexCount > 0)
            std::memcpy(sortedIndices.Items(), indices, indexCount * sizeof(uint16_t));
        sortedIndexCount = indexCount;
        return;
    }
    const uint32_t triangles = indexCount / 3;
    triangleKeys.Reserve(triangles);
    for (uint32_t t = 0; t < triangles; ++t) {
        const L3D_RENDERER_VERTEX& a = positions[indices[3 * t]];
        const L3D_RENDERER_VERTEX& b = positions[indices[3 * t + 1]];
        const L3D_RENDERER_VERTEX& c = positions[indices[3 * t + 2]];
        // The corner sum is three times the centroid, so this key is nine times the centroid's
        // squared distance and orders triangles the same way.
        triangleKeys[t] = squaredLength(a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z);
    }
    const uint32_t* order = l3dRadixSortFloat(triangleKeys.Items(), triangles);
    sortedIndices.Reserve(3 * triangles);
    unsigned short* out = sortedIndices.Items();
    // The sort ascends, so reading the order from its end puts the farthest triangle first; equal
    // keys come out in reverse input order.
    for (uint32_t i = 0; i < triangles; ++i) {
        const uint16_t* tri = indices + 3 * order[triangles - 1 - i];
        out[3 * i] = tri[0];
        out[3 * i + 1] = tri[1];
        out[3 * i + 2] = tri[2];
    }
    sortedIndexCount = 3 * triangles;
}

namespace {

// The elements being merged into one draw.
struct Run {
    // The element whose callback and user every merged element must share; null before the first
    // element.
    const _L3D_RENDERER_ZSD_REGISTELEMENT* first = nullptr;
    L3DFogBlock fog;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    bool batched = false;  // copied into the batch buffers
};

}  // namespace

void L3DZsdPass::Draw(L3DRenderer* renderer, const L3DFogFields& fog) {
    sortGroups.Reserve(groupCount);
    sortKeys.Reserve(groupCount);
    uint32_t n = 0;
    for (_L3D_RENDERER_ZSD_REGISTGROUP* g = head; g; g = g->next, ++n) {
        sortGroups[n] = g;
        sortKeys[n] = g->key;
    }
    // With no groups, n is 0 and the sort returns null, which the loop below never reads.
    const uint32_t* order = l3dRadixSortFloat(sortKeys.Items(), n);
    // Each run sets its own fog, so the renderer's values are saved here and restored after the
    // last draw.
    const L3DFogBlock saved = fog.load();

    Run run;
    auto appendToBatch = [&](const _L3D_RENDERER_ZSD_REGISTELEMENT& e) {
        batchVertices.Reserve(int64_t{run.vertexCount} + e.vertexCount);
        batchIndices.Reserve(int64_t{run.indexCount} + e.indexCount);
        std::copy_n(e.vertices.Items(), e.vertexCount, batchVertices.Items() + run.vertexCount);
        unsigned short* out = batchIndices.Items() + run.indexCount;
        for (uint32_t i = 0; i < e.indexCount; ++i)
            out[i] = static_cast<unsigned short>(e.indices[i] + run.vertexCount);
        run.vertexCount += e.vertexCount;
        run.indexCount += e.indexCount;
    };
    auto flush = [&] {
        // A run with no vertices is not drawn, so an empty element never reaches its callback.
        if (run.first == nullptr || run.vertexCount == 0) return;
        // A run draws with the fog of its first element's group; elements merged in from later
        // groups take that fog as well.
        fog.store(run.fog);
        if (run.batched)
            run.first->callback(renderer, batchVertices.Items(), run.vertexCount,
                                batchIndices.Items(), run.indexCount, run.first->user);
        else
            run.first->callback(renderer, run.first->vertices.Items(), run.vertexCount,
                                run.first->indices.Items(), run.indexCount, run.first->user);
    };

    // order ascends by key, so walking it from the end draws the farthest group first.
    for (uint32_t i = n; i-- > 0;) {
        const _L3D_RENDERER_ZSD_REGISTGROUP* group = sortGroups[order[i]];
        for (const _L3D_RENDERER_ZSD_REGISTELEMENT* e = group->elements; e; e = e->next) {
            // An element joins the run while the callback and user match and the merged vertex
            // count stays within 65535; e.g. a 40000-vertex run and a 30000-vertex element are
            // drawn separately.
            if (run.first && e->callback == run.first->callback && e->user == run.first->user &&
                run.vertexCount + e->vertexCount <= MaxRunVertices) {
                // The run's first element is copied into the batch only once a second element
                // joins, so a lone element draws from its own storage; zeroing the counts makes it
                // land at offset 0.
                if (!run.batched) {
                    const uint32_t count = run.vertexCount;
                    run.vertexCount = run.indexCount = 0;
                    appendToBatch(*run.first);
                    run.vertexCount = count;
                    run.batched = true;
                }
                appendToBatch(*e);
                continue;
            }
            flush();
            // A new run starts from this element alone, unbatched, with its group's fog.
            run = Run{e, group->fog, e->vertexCount, e->indexCount, false};
        }
    }
    flush();
    fog.store(saved);

    // Only records taken from the pools are on these lists, so returning them cannot push the free
    // counts past the pool sizes.
    for (_L3D_RENDERER_ZSD_REGISTGROUP* g = head; g; g = g->next) {
        for (_L3D_RENDERER_ZSD_REGISTELEMENT* e = g->elements; e; e = e->next)
            freeElements.At(static_cast<int32_t>(freeElementCount++)) = e;
        // Clearing elements keeps a pooled group from pointing at elements that are already back
        // on the free list.
        g->elements = nullptr;
        freeGroups.At(static_cast<int32_t>(freeGroupCount++)) = g;
    }
    head = nullptr;
    groupCount = 0;
}

void L3DZsdPass::Release() {
    // The queued records are not returned to the free lists here, because the chunks that hold
    // them are dropped below.
    head = nullptr;
    groupCount = 0;
    freeGroupCount = 0;
    freeGroups.Free();
    clearList(groupChunks);
    freeElementCount = 0;
    freeElements.Free();
    clearList(elementChunks);
    sortGroups.Free();
    sortKeys.Free();
    triangleKeys.Free();
    sortedIndices.Free();
    sortedIndexCount = 0;
    batchVertices.Free();
    batchIndices.Free();
}
