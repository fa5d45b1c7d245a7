#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/report.h"
#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {
namespace {

struct Quaternion {
    float x, y, z, w;
};

Quaternion multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

using Matrix = float[4][3];

// out = a followed by b, both affine 4x3 in the row-vector convention.
void concatenate(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int row = 0; row < 4; ++row) {
        const float x = a[row][0], y = a[row][1], z = a[row][2];
        for (int column = 0; column < 3; ++column) {
            float sum = x * b[0][column] + y * b[1][column] + z * b[2][column];
            if (row == 3) sum += b[3][column];
            out[row][column] = sum;
        }
    }
}

// The sprite's matrix in its parent's space: rotation, flat scale, the optional transform, the
// position, then the mirrors.
void localMatrix(const PEL_SPRITE* sprite, Matrix& local) {
    const uint32_t flags = sprite->flags;
    Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
    if (flags & PEL_SPRITE_ROTATE_Y) {
        const float half = sprite->rotationY * 0.5f;
        q = multiply(q, {0.0f, std::sin(half), 0.0f, std::cos(half)});
    }
    if (flags & PEL_SPRITE_ROTATE_X) {
        const float half = sprite->rotationX * 0.5f;
        q = multiply(q, {std::sin(half), 0.0f, 0.0f, std::cos(half)});
    }
    if (flags & PEL_SPRITE_ROTATE_Z) {
        const float half = sprite->rotationZ * 0.5f;
        q = multiply(q, {0.0f, 0.0f, std::sin(half), std::cos(half)});
    }
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float sx = sprite->scaleX, sy = sprite->scaleY;
    local[0][0] = (1 - 2 * y * y - 2 * z * z) * sx;
    local[0][1] = (2 * x * y + 2 * z * w) * sx;
    local[0][2] = (2 * x * z - 2 * y * w) * sx;
    local[1][0] = (2 * x * y - 2 * z * w) * sy;
    local[1][1] = (1 - 2 * x * x - 2 * z * z) * sy;
    local[1][2] = (2 * y * z + 2 * x * w) * sy;
    local[2][0] = local[2][1] = local[2][2] = 0.0f;
    local[3][0] = local[3][1] = local[3][2] = 0.0f;
    if (flags & PEL_SPRITE_TRANSFORM) {
        Matrix rotation;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) rotation[row][column] = local[row][column];
        }
        concatenate(rotation, sprite->transform, local);
    }
    local[3][0] += sprite->x;
    local[3][1] += sprite->y;
    if (flags & (PEL_SPRITE_MIRROR_X | PEL_SPRITE_MIRROR_Y)) {
        for (int row = 0; row < 4; ++row) {
            if (flags & PEL_SPRITE_MIRROR_X) {
                local[row][0] = -local[row][0];
                local[row][2] = -local[row][2];
            }
            if (flags & PEL_SPRITE_MIRROR_Y) {
                local[row][1] = -local[row][1];
                local[row][2] = -local[row][2];
            }
        }
    }
}

// The world matrix of an unrotated, untransformed, unmirrored sprite: the same products as the
// general path without the terms that are zero. The twelve floats of each matrix are read and
// written as three 16-byte lanes, never a lane across two of the stores that wrote it, so that
// a child updated right after its parent reads the parent's matrix straight from those stores.
// The two matrices never overlap (a sprite's own state is never its parent's).
void plainWorldMatrix(const PEL_SPRITE* sprite, const Matrix& parent, Matrix& __restrict world) {
    const float* const p = &parent[0][0];
    float* const w = &world[0][0];
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));  // p00 p01 p02 p10
    const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));  // p11 .. p21
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));    // p22 .. p32
    const __m128 row0 = _mm_castsi128_ps(head);
    const __m128 row1 =
        _mm_castsi128_ps(_mm_or_si128(_mm_srli_si128(head, 12), _mm_slli_si128(middle, 4)));
    const __m128 row3 = _mm_castsi128_ps(_mm_srli_si128(tail, 4));
    const __m128 scale = _mm_castsi128_ps(_mm_loadu_si64(&sprite->scaleX));  // sx sy 0 0
    const __m128 position = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(sprite->x), row0),
                                                  _mm_mul_ps(_mm_set1_ps(sprite->y), row1)),
                                       row3);
    // m00 m01 m02 m10 | m11 m12 m20 m21 | m22 m30 m31 m32, row 2 all zero.
    _mm_storeu_ps(w, _mm_mul_ps(_mm_shuffle_ps(scale, scale, _MM_SHUFFLE(1, 0, 0, 0)), row0));
    const __m128 scaleY = _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(1, 1, 1, 1));
    _mm_storeu_ps(w + 4,
                  _mm_movelh_ps(_mm_mul_ps(scaleY, _mm_castsi128_ps(middle)), _mm_setzero_ps()));
    _mm_storeu_ps(w + 8, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(position), 4)));
}

constexpr uint32_t kShapeFlags = PEL_SPRITE_ROTATE_X | PEL_SPRITE_ROTATE_Y | PEL_SPRITE_ROTATE_Z |
                                 PEL_SPRITE_TRANSFORM | PEL_SPRITE_MIRROR_X | PEL_SPRITE_MIRROR_Y;

// The world matrix of a rotated, transformed or mirrored sprite, kept out of the common path so
// that the update of a plain sprite needs neither its locals nor its calls.
[[gnu::noinline]] void shapedWorldMatrix(const PEL_SPRITE* sprite, const Matrix& parent,
                                         Matrix& world) {
    Matrix local;
    localMatrix(sprite, local);
    concatenate(local, parent, world);
}

// The blend, alpha-test, reference and scaling fields, and the colour, are read and written as
// 16-byte lanes.
static_assert(offsetof(PEL_SPRITE, alphaTest) == offsetof(PEL_SPRITE, blend) + 4 &&
              offsetof(PEL_SPRITE, alphaReference) == offsetof(PEL_SPRITE, blend) + 8 &&
              offsetof(PEL_SPRITE, scaling) == offsetof(PEL_SPRITE, blend) + 12);
static_assert(offsetof(PEL_SPRITE_STATE, alphaTest) == offsetof(PEL_SPRITE_STATE, blend) + 4 &&
              offsetof(PEL_SPRITE_STATE, alphaReference) == offsetof(PEL_SPRITE_STATE, blend) + 8 &&
              offsetof(PEL_SPRITE_STATE, scaling) == offsetof(PEL_SPRITE_STATE, blend) + 12);
static_assert(offsetof(PEL_SPRITE, alpha) == offsetof(PEL_SPRITE, red) + 3 * sizeof(float));
static_assert(offsetof(PEL_SPRITE, scaleY) == offsetof(PEL_SPRITE, scaleX) + sizeof(float));
static_assert(offsetof(PEL_SPRITE_STATE, alpha) ==
              offsetof(PEL_SPRITE_STATE, red) + 3 * sizeof(float));

// The sprite's state from its parent's; flags are the sprite's.
[[gnu::always_inline]] inline void recompute(PEL_SPRITE* sprite, uint32_t flags,
                                             const PEL_SPRITE_STATE& parent) {
    PEL_SPRITE_STATE& state = sprite->state;
    if (flags & kShapeFlags) {
        shapedWorldMatrix(sprite, parent.matrix, state.matrix);
    } else {
        plainWorldMatrix(sprite, parent.matrix, state.matrix);
    }
    // Blend, alpha test and scaling are the sprite's own where set (not zero), else the
    // parent's; the alpha reference goes with the alpha test.
    const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&sprite->blend));
    const __m128i inherited = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&parent.blend));
    const __m128i unset =
        _mm_shuffle_epi32(_mm_cmpeq_epi32(own, _mm_setzero_si128()), _MM_SHUFFLE(3, 1, 1, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state.blend),
                     _mm_or_si128(_mm_and_si128(unset, inherited), _mm_andnot_si128(unset, own)));
    _mm_storeu_ps(&state.red, _mm_mul_ps(_mm_loadu_ps(&sprite->red), _mm_loadu_ps(&parent.red)));
}

// One step of the attached animation; the sprite's speed is the time it consumed.
[[gnu::noinline]] void stepAnimation(PEL_SPRITE* sprite, float parentSpeed) {
    const bool ended = pelSpriteAnimationRun(sprite, parentSpeed);
    sprite->state.speed = static_cast<float>(sprite->cursor->consumed) / 256.0f;
    if (ended) {
        pelSpriteSetAnimation(sprite, nullptr);
    } else {
        sprite->flags |= PEL_SPRITE_ANIMATING;
    }
}

[[gnu::noinline]] void markHiddenChildrenDirty(PEL_SPRITE* sprite) {
    forEachSprite(&sprite->hiddenChildren,
                  [](PEL_SPRITE* child) { child->flags |= PEL_SPRITE_DIRTY; });
}

// How many sprites ahead of its reads the update asks for a sprite's lines.
constexpr uint64_t kUpdateReadAhead = 12;

// The update walks the lists, whose links lead through records that are not in cache; what it
// reads ahead by is the order in which the previous update visited the sprites, written anew as
// this one goes. An entry that went stale (a sprite since moved or destroyed) only fetches lines
// that are not needed.
struct ReadAhead {
    PEL_SPRITE** order;
    uint32_t known;  // entries written by the previous update
    uint32_t capacity;
    uint32_t visited;

    void visit(PEL_SPRITE* sprite) {
        const uint32_t index = visited;
        if (index + kUpdateReadAhead < known) prefetchForUpdate(order[index + kUpdateReadAhead]);
        if (index < capacity) order[index] = sprite;
        if (index < UINT32_MAX) visited = index + 1;
    }
};

bool updateTree(PEL_SPRITE* sprite, const PEL_SPRITE_STATE* parent, ReadAhead& ahead);

[[gnu::noinline]] void updateChildren(PEL_SPRITE* sprite, ReadAhead& ahead) {
    forEachSprite(&sprite->visibleChildren, [sprite, &ahead](PEL_SPRITE* child) {
        if (!updateTree(child, &sprite->state, ahead)) {
            sprite->flags |= child->flags & PEL_SPRITE_ANIMATING;
        }
    });
}

// Takes the self-reference while an animation below a holding sprite runs, and drops it once
// none does; true when dropping it destroyed the sprite.
[[gnu::noinline]] bool settleSelfReference(PEL_SPRITE* sprite) {
    if ((sprite->flags & PEL_SPRITE_ANIMATING) && (sprite->flags & PEL_SPRITE_HOLD)) {
        if (!(sprite->flags & PEL_SPRITE_SELF_REFERENCE)) {
            sprite->flags |= PEL_SPRITE_SELF_REFERENCE;
            ++sprite->internalCount;
        }
        return false;
    }
    if (sprite->flags & PEL_SPRITE_SELF_REFERENCE) {
        sprite->flags &= ~PEL_SPRITE_SELF_REFERENCE;
        return pelSpriteUnref(sprite);
    }
    return false;
}

// The update of one sprite and its visible subtree. What most sprites skip (animations,
// children, holds, shaped matrices) is called out of line, so that the update of a plain leaf
// is a short run of straight code; the renderer's walk inlines it for the top-level sprites.
[[gnu::always_inline]] inline bool updateTree(PEL_SPRITE* sprite, const PEL_SPRITE_STATE* parent,
                                              ReadAhead& ahead) {
    ahead.visit(sprite);
    // The flags stay in a register but for the calls that read or change them.
    uint32_t flags;
    if (sprite->animation) {
        sprite->flags &= ~PEL_SPRITE_ANIMATING;
        stepAnimation(sprite, parent->speed);
        flags = sprite->flags;
    } else {
        flags = sprite->flags & ~PEL_SPRITE_ANIMATING;
        sprite->state.speed = sprite->animationSpeed * parent->speed;
    }
    if (sprite->parent && (sprite->parent->flags & PEL_SPRITE_DIRTY)) flags |= PEL_SPRITE_DIRTY;
    if (flags & PEL_SPRITE_DIRTY) {
        flags &= ~PEL_SPRITE_QUAD_VALID;
        recompute(sprite, flags, *parent);
        if (sprite->hiddenChildren.head.next != pelListEnd(&sprite->hiddenChildren)) {
            markHiddenChildrenDirty(sprite);
        }
    }
    if (sprite->visibleChildren.head.next != pelListEnd(&sprite->visibleChildren)) {
        sprite->flags = flags;
        updateChildren(sprite, ahead);
        flags = sprite->flags;
    }
    flags &= ~PEL_SPRITE_DIRTY;
    sprite->flags = flags;
    if (flags & (PEL_SPRITE_HOLD | PEL_SPRITE_SELF_REFERENCE)) return settleSelfReference(sprite);
    return false;
}

// Keeps the order the update just wrote for the next one, first growing it when the update
// visited more sprites than it holds.
void keepReadAhead(PEL_SPRITE_RENDERER* renderer, const ReadAhead& ahead) {
    renderer->updateOrderCount = std::min(ahead.visited, ahead.capacity);
    if (ahead.visited <= ahead.capacity) return;
    const uint32_t capacity = std::max(
        ahead.visited,
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{ahead.capacity} * 2, UINT32_MAX)));
    auto* const grown = static_cast<PEL_SPRITE**>(
        pelCheckAlloc(std::realloc(renderer->updateOrder, size_t{capacity} * sizeof(PEL_SPRITE*))));
    if (!grown) return;
    renderer->updateOrder = grown;
    renderer->updateOrderCapacity = capacity;
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

bool pelSpriteUpdateTree(PEL_SPRITE* sprite, const PEL_SPRITE_STATE* parent) {
    ReadAhead none{nullptr, 0, 0, 0};
    return updateTree(sprite, parent, none);
}

void pelSpriteRendererUpdate(PEL_SPRITE_RENDERER* renderer) {
    PEL_LIST* const texts = &renderer->pendingTexts;
    for (PEL_LIST_LINK* link = texts->head.next; link != pelListEnd(texts);) {
        PEL_LIST_LINK* const next = link->next;
        pelSpriteRectFlushText(static_cast<PEL_SPRITE_RECT*>(pelListElement(texts, link)),
                               renderer->textSpeed);
        link = next;
    }
    // A sprite may destroy itself here; its children then join the end of this list. The next
    // link is read after the call, from the sprite or, when it died, from the one before it
    // (the list head at the start), so that children joining behind the last sprite are
    // updated in this pass too.
    ReadAhead ahead{renderer->updateOrder, renderer->updateOrderCount,
                    renderer->updateOrderCapacity, 0};
    PEL_LIST* const sprites = &renderer->visibleSprites;
    for (PEL_LIST_LINK* link = sprites->head.next; link != pelListEnd(sprites);) {
        PEL_LIST_LINK* const previous = link->prev;
        PEL_SPRITE* const sprite = spriteOfLink(link);
        const uint32_t root = ((sprite->flags & PEL_SPRITE_MIRROR_X) ? 1 : 0) |
                              ((sprite->flags & PEL_SPRITE_MIRROR_Y) ? 2 : 0);
        const bool destroyed = updateTree(sprite, &renderer->roots[root], ahead);
        link = destroyed ? previous->next : link->next;
    }
    keepReadAhead(renderer, ahead);
}
