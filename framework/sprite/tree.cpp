/*
 * Maintains the sprite tree: creation, release, reference counts, parenting, visibility, level
 * membership and the inputs of the sprite's transform. A sprite sits in one of four lists, chosen
 * by its visible flag and whether it has a parent. It is also in its level's draw list exactly
 * when it is visible, has a rect and its level is below the renderer's level count. Visibility
 * combines the sprite's own shown flag with its parent's visibility, and calls that can change it
 * refresh the subtree. Setters only record values and mark the sprite dirty, so the next update
 * rebuilds its state.
 */
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/sprite/internal.h"
#include "framework/sprite/sprite.h"

namespace tessera::sprite {

// The list is derived from the current parent and visible flag, so callers unlink with it before
// changing either one.
PEL_LIST* placeList(PEL_SPRITE* sprite) {
    const bool visible = (sprite->flags & PEL_SPRITE_VISIBLE) != 0;
    if (PEL_SPRITE* parent = sprite->parent) {
        return visible ? &parent->visibleChildren : &parent->hiddenChildren;
    }
    PEL_SPRITE_RENDERER* const renderer = sprite->renderer;
    return visible ? &renderer->visibleSprites : &renderer->hiddenSprites;
}

// A renderer made without levels has no level lists: its sprites draw nothing.
void joinLevel(PEL_SPRITE* sprite) {
    PEL_SPRITE_RENDERER* const renderer = sprite->renderer;
    // Each join or leave marks the draw order stale and keeps levelMembers equal to the number of
    // sprites across all level lists.
    if (sprite->level < renderer->levelCount) {
        pelListAppend(&renderer->levels[sprite->level], sprite);
        ++renderer->levelMembers;
        renderer->drawOrderStale = true;
    }
}

void leaveLevel(PEL_SPRITE* sprite) {
    PEL_SPRITE_RENDERER* const renderer = sprite->renderer;
    if (sprite->level < renderer->levelCount) {
        unlinkFrom(&renderer->levels[sprite->level], sprite);
        --renderer->levelMembers;
        renderer->drawOrderStale = true;
    }
}

namespace {

bool isVisible(const PEL_SPRITE* sprite) { return (sprite->flags & PEL_SPRITE_VISIBLE) != 0; }

// Returns true when candidate is sprite itself or lies anywhere below it, found by walking
// candidate's ancestors.
bool isSelfOrDescendant(const PEL_SPRITE* candidate, const PEL_SPRITE* sprite) {
    for (; candidate; candidate = candidate->parent) {
        if (candidate == sprite) return true;
    }
    return false;
}

void setRotation(PEL_SPRITE* sprite, float radians, float& field, uint32_t flag) {
    // Angles under 0.00001 radians in magnitude count as zero and clear the flag, so the sprite
    // stays on the update's plain matrix path.
    if (std::fabs(radians) < 0.00001f) {
        field = 0.0f;
        sprite->flags &= ~flag;
    } else {
        field = radians;
        sprite->flags |= flag;
    }
    sprite->flags |= PEL_SPRITE_DIRTY;
}

void setFlag(PEL_SPRITE* sprite, uint32_t flag, bool on) {
    if (on) {
        sprite->flags |= flag;
    } else {
        sprite->flags &= ~flag;
    }
}

}  // namespace
}  // namespace tessera::sprite

using namespace tessera::sprite;

// A new sprite is shown, visible, dirty and top-level, with unit scale, colour and speed and level
// 0. It holds one script reference for its creator and joins no level list until it gets a rect.
PEL_SPRITE* pelSpriteCreate(PEL_SPRITE_RENDERER* renderer) {
    auto* sprite = allocate<PEL_SPRITE>(pools().sprites);
    if (!sprite) return nullptr;
    std::memset(static_cast<void*>(sprite), 0, sizeof *sprite);
    pelListInit(&sprite->visibleChildren, offsetof(PEL_SPRITE, link), nullptr, nullptr);
    pelListInit(&sprite->hiddenChildren, offsetof(PEL_SPRITE, link), nullptr, nullptr);
    sprite->flags = PEL_SPRITE_DIRTY | PEL_SPRITE_SHOWN | PEL_SPRITE_VISIBLE;
    sprite->scaleX = sprite->scaleY = 1.0f;
    sprite->red = sprite->green = sprite->blue = sprite->alpha = 1.0f;
    sprite->animationSpeed = 1.0f;
    sprite->scriptCount = 1;
    sprite->renderer = renderer;
    pelListAppend(&renderer->visibleSprites, sprite);
    return sprite;
}

// Releases regardless of counts. The rect goes first, which also leaves the level list. Each child
// is detached to the top level, where a child held only by this parent is itself released. The
// animation is detached before the sprite unlinks from its own list.
void pelSpriteRelease(PEL_SPRITE* sprite) {
    pelSpriteSetRect(sprite, nullptr);
    while (auto* child = static_cast<PEL_SPRITE*>(pelListFirst(&sprite->hiddenChildren))) {
        pelSpriteSetParent(child, nullptr);
    }
    while (auto* child = static_cast<PEL_SPRITE*>(pelListFirst(&sprite->visibleChildren))) {
        pelSpriteSetParent(child, nullptr);
    }
    pelSpriteSetAnimation(sprite, nullptr);
    unlinkFrom(placeList(sprite), sprite);
    pelMempoolFreeBlock(sprite, &pools().sprites);
}

bool pelSpriteUnref(PEL_SPRITE* sprite) {
    // Returns true when this dropped the last reference and the sprite was released, after which
    // the pointer is no longer valid.
    if (--sprite->internalCount + sprite->scriptCount != 0) return false;
    pelSpriteRelease(sprite);
    return true;
}

void pelSpriteSetRect(PEL_SPRITE* sprite, PEL_SPRITE_RECT* rect) {
    PEL_SPRITE_RECT* const old = sprite->rect;
    // Swapping one rect for another keeps level membership as it is. Only going from no rect to a
    // rect, or back, joins or leaves the level list.
    if (old == rect) return;
    if (!rect) {
        if (isVisible(sprite)) leaveLevel(sprite);
        sprite->rect = nullptr;
        unrefRect(old);
        return;
    }
    if (old) {
        unrefRect(old);
    } else if (isVisible(sprite)) {
        joinLevel(sprite);
    }
    sprite->rect = rect;
    // The sprite holds an internal reference on its rect, and its cached quad is invalidated.
    ++rect->internalCount;
    sprite->flags &= ~PEL_SPRITE_QUAD_VALID;
}

void pelSpriteRefreshChildren(PEL_SPRITE* sprite) {
    // Reapplying each child's own shown flag makes its visible flag follow this sprite's.
    const auto refresh = [](PEL_SPRITE* child) {
        pelSpriteSetShow(child, (child->flags & PEL_SPRITE_SHOWN) != 0);
    };
    // Children can only move toward this sprite's state: from hidden to visible when it is
    // visible, and the other way when it is not. The list they move into is walked first, so moved
    // children are not refreshed again.
    if (isVisible(sprite)) {
        forEachSprite(&sprite->visibleChildren, refresh);
        forEachSprite(&sprite->hiddenChildren, refresh);
    } else {
        forEachSprite(&sprite->hiddenChildren, refresh);
        forEachSprite(&sprite->visibleChildren, refresh);
    }
}

// Visible means shown, with no parent or a visible parent. When that changes, the sprite moves
// between lists and, if it has a rect, into or out of its level list. Children are refreshed on
// every call.
void pelSpriteSetShow(PEL_SPRITE* sprite, bool show) {
    const bool wasVisible = isVisible(sprite);
    PEL_LIST* const oldPlace = placeList(sprite);
    if (show) {
        sprite->flags |= PEL_SPRITE_SHOWN | PEL_SPRITE_VISIBLE;
        if (sprite->parent && !isVisible(sprite->parent)) sprite->flags &= ~PEL_SPRITE_VISIBLE;
    } else {
        sprite->flags &= ~(PEL_SPRITE_SHOWN | PEL_SPRITE_VISIBLE);
    }
    if (isVisible(sprite) != wasVisible) {
        unlinkFrom(oldPlace, sprite);
        pelListAppend(placeList(sprite), sprite);
        if (sprite->rect) {
            if (wasVisible) {
                leaveLevel(sprite);
            } else {
                joinLevel(sprite);
            }
        }
    }
    pelSpriteRefreshChildren(sprite);
}

void pelSpriteSetParent(PEL_SPRITE* sprite, PEL_SPRITE* parent) {
    if (sprite->parent == parent) return;
    // A parent inside the sprite's own subtree would close a cycle, and one of another renderer
    // would mix two trees: both are refused.
    if (parent && (parent->renderer != sprite->renderer || isSelfOrDescendant(parent, sprite))) {
        return;
    }
    // A temporary reference keeps the sprite alive while the old parent's reference is dropped,
    // and it is given back at the end.
    ++sprite->internalCount;
    unlinkFrom(placeList(sprite), sprite);
    if (isVisible(sprite) && sprite->rect) leaveLevel(sprite);
    if (sprite->parent) pelSpriteUnref(sprite);

    sprite->parent = parent;
    // Visibility is recomputed for the new parent, and the sprite is marked dirty so its state is
    // rebuilt against that parent.
    sprite->flags = (sprite->flags & ~PEL_SPRITE_VISIBLE) | PEL_SPRITE_DIRTY;
    if ((sprite->flags & PEL_SPRITE_SHOWN) && (!parent || isVisible(parent))) {
        sprite->flags |= PEL_SPRITE_VISIBLE;
    }
    // The sprite joins the end of the new list, after its new siblings.
    pelListAppend(placeList(sprite), sprite);
    if (isVisible(sprite) && sprite->rect) joinLevel(sprite);
    // The new parent holds one internal reference.
    if (parent) ++sprite->internalCount;

    // Dropping the temporary reference releases a sprite that nothing else holds, such as one
    // detached from its parent with no script reference.
    if (--sprite->internalCount + sprite->scriptCount == 0) {
        pelSpriteRelease(sprite);
    } else {
        pelSpriteRefreshChildren(sprite);
    }
}

PEL_STATUS pelSpriteSetLevel(PEL_SPRITE* sprite, uint32_t level) {
    // With no levels every level is out of range, so this call fails.
    if (level >= sprite->renderer->levelCount) return PEL_E_INVALIDARG;
    if (level == sprite->level) return PEL_OK;
    // Only a listed sprite moves between level lists. An unlisted one just records the level for
    // when it joins.
    const bool listed = isVisible(sprite) && sprite->rect;
    if (listed) leaveLevel(sprite);
    sprite->level = level;
    if (listed) joinLevel(sprite);
    return PEL_OK;
}

void pelSpriteSetRotationX(PEL_SPRITE* sprite, float radians) {
    setRotation(sprite, radians, sprite->rotationX, PEL_SPRITE_ROTATE_X);
}

void pelSpriteSetRotationY(PEL_SPRITE* sprite, float radians) {
    setRotation(sprite, radians, sprite->rotationY, PEL_SPRITE_ROTATE_Y);
}

void pelSpriteSetRotationZ(PEL_SPRITE* sprite, float radians) {
    setRotation(sprite, radians, sprite->rotationZ, PEL_SPRITE_ROTATE_Z);
}

// For a top-level sprite, the mirror flags also pick which renderer root it is updated against.
void pelSpriteSetReverse(PEL_SPRITE* sprite, bool x, bool y) {
    setFlag(sprite, PEL_SPRITE_MIRROR_X, x);
    setFlag(sprite, PEL_SPRITE_MIRROR_Y, y);
    sprite->flags |= PEL_SPRITE_DIRTY;
}

void pelSpriteSetRectReverse(PEL_SPRITE* sprite, bool u, bool v) {
    setFlag(sprite, PEL_SPRITE_RECT_MIRROR_U, u);
    setFlag(sprite, PEL_SPRITE_RECT_MIRROR_V, v);
    sprite->flags |= PEL_SPRITE_DIRTY;
}

// The matrix must hold as many floats as the transform field, a 4x3 affine matrix as the update
// reads it. Null turns the transform off but keeps the stored values.
void pelSpriteSetTransform(PEL_SPRITE* sprite, const float* matrix) {
    if (matrix) {
        std::memcpy(sprite->transform, matrix, sizeof sprite->transform);
        sprite->flags |= PEL_SPRITE_TRANSFORM;
    } else {
        sprite->flags &= ~PEL_SPRITE_TRANSFORM;
    }
    sprite->flags |= PEL_SPRITE_DIRTY;
}
