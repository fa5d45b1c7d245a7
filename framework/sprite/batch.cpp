#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/core/report.h"
#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {
namespace {

// References closer than this share a batch.
constexpr float kReferenceTolerance = 0.00001f;

// The backend codes of the sprite's inherited modes, by the tables of blend, alpha-test and
// scaling values; values outside them are fatal.
void deriveCodes(PEL_SPRITE_STATE& state) {
    const auto blend = static_cast<uint32_t>(state.blend);
    if (blend > 9) reportNotImplemented();
    state.blendCode = blend <= 1 || blend > 9 ? 0 : static_cast<int32_t>(blend) - 1;

    const auto alphaTest = static_cast<uint32_t>(state.alphaTest);
    if (alphaTest > 5) reportNotImplemented();
    if (alphaTest <= 1 || alphaTest > 5) {
        state.alphaTestCode = 0;
        state.effectiveAlphaReference = 0.0f;
    } else {
        state.alphaTestCode = static_cast<int32_t>(alphaTest) - 1;
        state.effectiveAlphaReference = state.alphaReference;
    }

    const auto scaling = static_cast<uint32_t>(state.scaling);
    if (scaling > 2) reportNotImplemented();
    state.filterCode = scaling == 1 ? 0 : 1;
}

// A quad's corners, each as a vertex's first 16-byte lane.
struct QuadLanes {
    __m128 corner[4];
};

// A copy of lane i of v in every lane.
template <int i>
__m128 broadcast(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(i, i, i, i)));
}

// Builds the cached quad from the rect's edges and the world matrix, a corner to a lane: the
// corner (px, py) is (px * row 0 + py * row 1) + row 3 in its first two lanes, that is
// x = px * m00 + py * m10 + m30 and y = px * m01 + py * m11 + m31, and two texture edges in the
// other two. The corners are (left, top), (left, bottom), (right, top), (right, bottom).
[[gnu::always_inline]] inline QuadLanes buildQuad(PEL_SPRITE* sprite) {
    const PEL_SPRITE_RECT& rect = *sprite->rect;
    const float* const m = &sprite->state.matrix[0][0];
    const __m128 row0 = _mm_loadu_ps(m);
    const __m128 row1 = _mm_loadu_ps(m + 3);
    const __m128 row3 = _mm_castsi128_ps(_mm_loadu_si64(m + 9));
    const __m128 edges = _mm_loadu_ps(rect.edges);
    const __m128 left = _mm_mul_ps(broadcast<0>(edges), row0);
    const __m128 right = _mm_mul_ps(broadcast<2>(edges), row0);
    const __m128 top = _mm_mul_ps(broadcast<1>(edges), row1);
    const __m128 bottom = _mm_mul_ps(broadcast<3>(edges), row1);
    __m128 texture = _mm_loadu_ps(rect.texture);  // u left, v top, u right, v bottom
    if (sprite->flags & PEL_SPRITE_RECT_MIRROR_U) {
        texture = _mm_shuffle_ps(texture, texture, _MM_SHUFFLE(3, 0, 1, 2));
    }
    if (sprite->flags & PEL_SPRITE_RECT_MIRROR_V) {
        texture = _mm_shuffle_ps(texture, texture, _MM_SHUFFLE(1, 2, 3, 0));
    }
    const QuadLanes quad{{
        _mm_shuffle_ps(_mm_add_ps(_mm_add_ps(left, top), row3), texture, _MM_SHUFFLE(1, 0, 1, 0)),
        _mm_shuffle_ps(_mm_add_ps(_mm_add_ps(left, bottom), row3), texture,
                       _MM_SHUFFLE(3, 0, 1, 0)),
        _mm_shuffle_ps(_mm_add_ps(_mm_add_ps(right, top), row3), texture, _MM_SHUFFLE(1, 2, 1, 0)),
        _mm_shuffle_ps(_mm_add_ps(_mm_add_ps(right, bottom), row3), texture,
                       _MM_SHUFFLE(3, 2, 1, 0)),
    }};
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(sprite->quad[i], quad.corner[i]);
    return quad;
}

QuadLanes cachedQuad(const PEL_SPRITE* sprite) {
    QuadLanes quad;
    for (int i = 0; i < 4; ++i) quad.corner[i] = _mm_loadu_ps(sprite->quad[i]);
    return quad;
}

// Appends the quad to the batch: each corner's lane, then the state's colour.
void appendQuad(const QuadLanes& quad, const PEL_SPRITE_STATE& state, PEL_SPRITE_VERTEX* out) {
    const __m128 color = _mm_loadu_ps(&state.red);
    for (int i = 0; i < 4; ++i) {
        float* const vertex = &out[i].x;
        _mm_storeu_ps(vertex, quad.corner[i]);
        _mm_storeu_ps(vertex + 4, color);
    }
}

bool fitsBatch(const PEL_SPRITE_BATCH& batch, const PEL_SPRITE_STATE& state,
               const PelSpriteBackendImage* image) {
    return batch.vertexCount + 4 <= kPelSpriteBatchVertices && batch.image == image &&
           batch.mask == nullptr && batch.filter == state.filterCode &&
           batch.blend == state.blendCode && batch.alphaTest == state.alphaTestCode &&
           std::fabs(batch.alphaReference - state.effectiveAlphaReference) < kReferenceTolerance;
}

// The batch after the current one, flushing them all first when none is left.
[[gnu::noinline]] PEL_SPRITE_BATCH* nextBatch(PEL_SPRITE_RENDERER* renderer) {
    if (renderer->currentBatch + 1 < kPelSpriteBatchCount) {
        ++renderer->currentBatch;
    } else {
        pelSpriteRendererFlushBatches(renderer);
    }
    return &renderer->batches[renderer->currentBatch];
}

// The body of pelSpriteRendererPushQuad for a sprite with a rect, inlined into the draw loop: a
// call per sprite is a noticeable part of a frame of small quads. The renderer is the sprite's
// and batch its current one; returns the batch the quad went to, the current one from then on.
[[gnu::always_inline]] inline PEL_SPRITE_BATCH* pushQuad(PEL_SPRITE* sprite,
                                                         PEL_SPRITE_RENDERER* renderer,
                                                         PEL_SPRITE_BATCH* batch) {
    QuadLanes quad;
    if (sprite->flags & PEL_SPRITE_QUAD_VALID) {
        quad = cachedQuad(sprite);
    } else {
        sprite->flags |= PEL_SPRITE_QUAD_VALID;
        deriveCodes(sprite->state);
        quad = buildQuad(sprite);
    }
    const PEL_SPRITE_STATE& state = sprite->state;
    PelSpriteBackendImage* const image = sprite->rect->image->handle;
    if (batch->vertexCount > 0 && !fitsBatch(*batch, state, image)) batch = nextBatch(renderer);
    if (batch->vertexCount == 0) {
        batch->image = image;
        batch->mask = nullptr;
        batch->filter = state.filterCode;
        batch->blend = state.blendCode;
        batch->alphaTest = state.alphaTestCode;
        batch->alphaReference = state.effectiveAlphaReference;
    }
    const uint32_t count = batch->vertexCount;
    appendQuad(quad, state, &batch->vertices[count]);
    batch->vertexCount = count + 4;
    return batch;
}

// How many sprites ahead of its quad the draw asks for a sprite's lines.
constexpr uint32_t kDrawReadAhead = 12;

// Lists the sprites of the level lists in draw order, growing the array first when they
// outnumber it. False when it cannot grow: the out-of-memory report has been made and the
// draw then draws nothing.
bool listDrawOrder(PEL_SPRITE_RENDERER* renderer) {
    if (renderer->levelMembers > renderer->drawOrderCapacity) {
        const uint32_t capacity = std::max(
            renderer->levelMembers, static_cast<uint32_t>(std::min<uint64_t>(
                                        uint64_t{renderer->drawOrderCapacity} * 2, UINT32_MAX)));
        auto* const grown = static_cast<PEL_SPRITE**>(pelCheckAlloc(
            std::realloc(renderer->drawOrder, size_t{capacity} * sizeof(PEL_SPRITE*))));
        if (!grown) return false;
        renderer->drawOrder = grown;
        renderer->drawOrderCapacity = capacity;
    }
    uint32_t count = 0;
    for (uint32_t level = 0; level < renderer->levelCount; ++level) {
        PEL_LIST* const list = &renderer->levels[level];
        for (PEL_LIST_LINK* link = list->head.next;
             link != pelListEnd(list) && count < renderer->drawOrderCapacity; link = link->next) {
            renderer->drawOrder[count++] = spriteOfLevelLink(link);
        }
    }
    renderer->drawOrderCount = count;
    renderer->drawOrderStale = false;
    return true;
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

PEL_SPRITE_BATCH* pelSpriteRendererPushQuad(PEL_SPRITE* sprite) {
    if (!sprite->rect) return nullptr;
    PEL_SPRITE_RENDERER* const renderer = sprite->renderer;
    return pushQuad(sprite, renderer, &renderer->batches[renderer->currentBatch]);
}

void pelSpriteRendererFlushBatches(PEL_SPRITE_RENDERER* renderer) {
    const PEL_SPRITE_BACKEND& backend = renderer->context->backend;
    const uint32_t current = renderer->currentBatch;
    if (renderer->batches[current].vertexCount > 0) {
        backend.drawBatches(backend.user, renderer->batches, current + 1);
    } else if (current > 0) {
        backend.drawBatches(backend.user, renderer->batches, current);
    }
    for (uint32_t i = 0; i <= current; ++i) renderer->batches[i].vertexCount = 0;
    renderer->currentBatch = 0;
}

void pelSpriteRendererDraw(PEL_SPRITE_RENDERER* renderer) {
    const PEL_SPRITE_BACKEND& backend = renderer->context->backend;
    backend.drawBegin(backend.user);
    if (!renderer->drawOrderStale || listDrawOrder(renderer)) {
        PEL_SPRITE* const* const order = renderer->drawOrder;
        const uint32_t count = renderer->drawOrderCount;
        PEL_SPRITE_BATCH* batch = &renderer->batches[renderer->currentBatch];
        for (uint32_t i = 0; i < count; ++i) {
            if (i + kDrawReadAhead < count) prefetchForDraw(order[i + kDrawReadAhead]);
            PEL_SPRITE* const sprite = order[i];
            if (sprite->rect) batch = pushQuad(sprite, renderer, batch);
        }
    }
    pelSpriteRendererFlushBatches(renderer);
    backend.drawEnd(backend.user);
}
