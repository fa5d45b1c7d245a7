// Playing parts: taking them from the pool with their initial state, freeing them with their
// sounds, draw-list place and trail, and their place in the draw list by priority.
#include "effects/L3DEffectManager.h"
#include "render3d/L3DRenderer.h"
#include "sound/LSeManager.h"

namespace {

// Removes a part from its instance's doubly linked draw list, moving the head when the part is
// first, and clears its draw links.
void unlinkDraw(L3D_EFFECT_WORKPART* work) {
    L3D_EFFECT_WORKROOT* instance = work->instance;
    if (work->previousDraw)
        work->previousDraw->nextDraw = work->nextDraw;
    else
        instance->drawList = work->nextDraw;
    if (work->nextDraw) work->nextDraw->previousDraw = work->previousDraw;
    work->previousDraw = work->nextDraw = nullptr;
}

}  // namespace

// Checks the per-instance limit, then the manager-wide part limit, each logged once. If _InitPart
// refuses the pool part (an optional part while optional content is skipped), the part goes back
// to the pool.
L3D_EFFECT_WORKPART* L3DEffectManager::_AllocPart(L3D_EFFECT_WORKROOT* instance,
                                                  const L3D_EFFECT_PART* part,
                                                  int32_t basePriority) {
    if (instance->childCount >= MaxInstanceParts) {
        logSkipOnce(Bound::InstanceParts);
        return nullptr;
    }
    if (parts.takenCount() >= MaxParts) {
        logSkipOnce(Bound::Parts);
        return nullptr;
    }
    L3D_EFFECT_WORKPART* work = parts.Take();
    if (_InitPart(work, instance, part, basePriority)) return work;
    parts.Give(work);
    return nullptr;
}

bool L3DEffectManager::_InitPart(L3D_EFFECT_WORKPART* work, L3D_EFFECT_WORKROOT* instance,
                                 const L3D_EFFECT_PART* part, int32_t basePriority) {
    if ((part->flags & L3DEffectPartOptional) && (flags & L3DEffectSkipOptional)) return false;
    *work = L3D_EFFECT_WORKPART{};
    work->instance = instance;
    work->part = part;
    work->drawPriority = basePriority;
    work->basePriority = basePriority;
    for (float& channel : work->colour) channel = 1.0f;
    for (float& axis : work->scale) axis = 1.0f;
    work->rotation[3] = 1.0f;
    work->rotationMatrix = LMat::Identity();
    // The root part lives inside the instance and is neither chained nor counted as a child; other
    // parts go to the head of children.
    if (work != &instance->rootPart) {
        work->next = instance->children;
        if (instance->children) instance->children->previous = work;
        instance->children = work;
        ++instance->childCount;
    }
    return true;
}

// A part without an instance is already free, so a second call returns at once. Only non-root
// parts leave the children list and go back to the part pool.
void L3DEffectManager::_FreePart(L3D_EFFECT_WORKPART* work) {
    L3D_EFFECT_WORKROOT* instance = work->instance;
    if (!instance) return;
    if (renderer && renderer->seManager) renderer->seManager->StopOwner(work);
    if (work->imageMode != L3DEffectImageNone) unlinkDraw(work);
    if (work->trail) {
        trackers.Give(work->trail);
        work->trail = nullptr;
    }
    if (work != &instance->rootPart) {
        if (work->previous)
            work->previous->next = work->next;
        else
            instance->children = work->next;
        if (work->next) work->next->previous = work->previous;
        work->previous = work->next = nullptr;
        --instance->childCount;
        parts.Give(work);
    }
    work->instance = nullptr;
}

void L3DEffectManager::_SetPartOrder(L3D_EFFECT_WORKPART* work, int32_t priority) {
    // A part already placed in the draw list is unlinked before being placed again; with an
    // unchanged priority it stays where it is.
    if (work->imageMode != L3DEffectImageNone) {
        if (work->drawPriority == priority) return;
        unlinkDraw(work);
    }
    work->drawPriority = priority;
    // Before the first part of the same or a higher priority: lower priorities draw first, and
    // of equal ones the newest placed.
    L3D_EFFECT_WORKROOT* instance = work->instance;
    L3D_EFFECT_WORKPART* before = instance->drawList;
    L3D_EFFECT_WORKPART* after = nullptr;
    // Example: with priorities 1, 3, 3 and a new 3, the walk stops at the first 3, so the new part
    // goes between the 1 and that 3.
    while (before && before->drawPriority < priority) {
        after = before;
        before = before->nextDraw;
    }
    work->previousDraw = after;
    work->nextDraw = before;
    if (after)
        after->nextDraw = work;
    else
        instance->drawList = work;
    if (before) before->previousDraw = work;
}
