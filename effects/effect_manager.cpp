// The manager's life (Init, Clear, Release) and its playing instances: starting them, the
// dense key table, stopping by key, freeing.
#include "effects/L3DEffectManager.h"

#include "foundation/DSjisText.h"
#include "foundation/pack/pack_registry.h"
#include "render3d/L3DRenderer.h"
#include "render3d/diagnostics/diagnostics.h"
#include "render3d/maths/LQuat.h"

using namespace mirel;

namespace {

// The most entries the key table may hold, one below the largest 32-bit value; registerKey reports
// an error when a new key would pass it.
constexpr uint32_t kMaxKeys = 0xFFFFFFFE;

}  // namespace

// Each Bound with value n owns bit 1 << n of boundsLogged_, so its message is written once until
// Init clears the bits.
void L3DEffectManager::logSkipOnce(Bound bound) {
    const uint32_t bit = 1u << static_cast<uint32_t>(bound);
    if (boundsLogged_ & bit) return;
    boundsLogged_ |= bit;
    switch (bound) {
    case Bound::Instances:
        l3dLog(0,
               "[L3DEffectManager::Play] %u effects are playing, the most a manager plays: this "
               "play and every further one are skipped until one ends (logged once)",
               MaxInstances);
        break;
    case Bound::InstanceParts:
        l3dLog(0,
               "[L3DEffectManager::_AllocPart] an effect has %u spawned parts alive, the most "
               "one effect keeps: its further spawns are skipped until parts end (logged once)",
               MaxInstanceParts);
        break;
    case Bound::Parts:
        l3dLog(0,
               "[L3DEffectManager::_AllocPart] %u spawned parts are alive, the most a manager "
               "keeps: further spawns are skipped until parts end (logged once)",
               MaxParts);
        break;
    }
}

L3DEffectManager::~L3DEffectManager() { Release(); }

// Draw and Clear do nothing until this has given a renderer.
void L3DEffectManager::Init(const rcptr<L3DRenderer>& rendererHandle) {
    renderer = rendererHandle;
    flags = 0;
    boundsLogged_ = 0;
    active = nullptr;
    keyCount = 0;
    blendSeen = 0;
    dropDefinition();
    name[0] = '\0';
    pack = lfmRegistPack("");
}

// Clear runs first, while the renderer is still set, so instances are stopped and sound groups
// unloaded before the pools and arrays are released; the renderer is dropped last.
void L3DEffectManager::Release() {
    Clear();
    releaseDrawArrays();
    trackers.Release();
    keyCount = 0;
    keys.Free();
    instances.Release();
    parts.Release();
    dataList._EraseAllNodes();
    dropDefinition();
    renderer.Reset();
}

// Does nothing without a renderer. Otherwise it stops every instance and unloads each loaded
// data's sound groups before forgetting the data list and the definition.
void L3DEffectManager::Clear() {
    if (!renderer) return;
    StopAll();
    for (auto it = dataList._GetFirstNode(); it != dataList._GetEndNode(); it = it.Next())
        unloadSeGroups(*it.GetRef());
    dataList._EraseAllNodes();
    pack = lfmRegistPack("");
    name[0] = '\0';
    dropDefinition();
}

// Plays with no start delay, no user name and no trail points.
void L3DEffectManager::PlayAt(const float* attach, const void* key, const L3D_EFFECT_DATA* data,
                              uint32_t index, uint32_t lifetime, const float position[3],
                              const float rotation[4], const float scale[3]) {
    Play(data, index, 0, lifetime, position, rotation, scale, L3D_NAMEREF{}, key, attach, nullptr,
         nullptr);
}

// A null data or an out-of-range index only warns. Optional roots are skipped while optional
// content is skipped, and a play is dropped once MaxInstances instances are taken.
void L3DEffectManager::Play(const L3D_EFFECT_DATA* data, uint32_t index, uint32_t startDelay,
                            uint32_t lifetime, const float position[3], const float rotation[4],
                            const float scale[3], const L3D_NAMEREF& user, const void* key,
                            const float* attach, const float* trailA, const float* trailB) {
    if (!data) {
        l3dWarning("%s", DSjis<"[L3DEffectManager::Play] 無効なエフェクトデータ">());
        return;
    }
    if (index >= data->rootCount) {
        l3dWarning(DSjis<"[L3DEffectManager::Play] 無効なエフェクト番号(%d/%d)">(),
                   static_cast<int>(index), static_cast<int>(data->rootCount));
        return;
    }
    const L3D_EFFECT_ROOT& root = data->roots[index];
    if ((root.flags & L3DEffectRootOptional) && (flags & L3DEffectSkipOptional)) return;
    if (instances.takenCount() >= MaxInstances) {
        logSkipOnce(Bound::Instances);
        return;
    }

    L3D_EFFECT_WORKROOT* instance = instances.Take();
    *instance = L3D_EFFECT_WORKROOT{};
    instance->data = data;
    instance->root = &root;
    // With attach, the instance's own position and quaternion come from its floats 0–2 and 9–12;
    // without it, the quaternion is the identity (0, 0, 0, 1).
    if (attach) {
        for (int i = 0; i < 3; ++i) instance->position[i] = attach[i];
        for (int i = 0; i < 4; ++i) instance->rotation[i] = attach[9 + i];
    } else {
        instance->rotation[3] = 1.0f;
    }
    // Without a key nothing could ever clear a kept target or trail point: keep none.
    if (key) {
        if (root.flags & L3DEffectRootFollow) instance->attach = attach;
        instance->trailA = trailA;
        instance->trailB = trailB;
    }

    LMat rotationMatrix;
    // World = scale × rotation × translation for row vectors: a point is scaled, rotated, then
    // moved. For example, scale 2, no rotation and position (1, 0, 0) take (1, 0, 0) to (3, 0, 0).
    LQuat::ToMatrix({rotation[0], rotation[1], rotation[2], rotation[3]}, rotationMatrix);
    LMat& s = instance->scale;
    s = LMat::Identity();
    for (int i = 0; i < 3; ++i) s.m[i][i] = scale[i];
    LMat translation = LMat::Identity();
    for (int i = 0; i < 3; ++i) translation.m[3][i] = position[i];
    LMat::Multiply(s, rotationMatrix, instance->world);
    LMat::Multiply(instance->world, translation, instance->world);
    instance->user = user;
    instance->startDelay = startDelay;
    instance->lifetime = lifetime;

    // _InitPart fails only for an optional part while optional content is skipped; here that is
    // reported as an error.
    if (!_InitPart(&instance->rootPart, instance, &root.rootPart, 0))
        l3dError("%s", DSjis<"[L3DEffectManager::Play] なぜかルートパーツが初期化できなかった">());
    // New instances go to the head of the active list, so it runs newest first.
    instance->next = active;
    if (active) active->previous = instance;
    active = instance;
    // A key is registered only when the root asks for it or the instance keeps an attach or trail
    // pointer, so StopByKey reaches every instance holding such pointers.
    if (key && ((root.flags & L3DEffectRootKeyed) || instance->attach || instance->trailA ||
                instance->trailB))
        registerKey(instance, key);
}

// A linear search. It returns keyCount when the key is absent, and callers treat that as not
// found.
uint32_t L3DEffectManager::findKey(const void* key) const {
    uint32_t entry = 0;
    while (entry < keyCount && keys[static_cast<int32_t>(entry)].key != key) ++entry;
    return entry;
}

// A new key takes the next entry. Instances of one key are chained newest first from that entry,
// and each stores the entry number in keyIndex.
void L3DEffectManager::registerKey(L3D_EFFECT_WORKROOT* instance, const void* key) {
    const uint32_t entry = findKey(key);
    if (entry == keyCount) {
        if (keyCount >= kMaxKeys)
            l3dError("%s", DSjis<"[L3DEffectManager::Play] キーリストの最大数に達しました">());
        keys.At(static_cast<int32_t>(entry)) = {key, nullptr};
        ++keyCount;
    }
    L3D_EFFECT_KEY& slot = keys[static_cast<int32_t>(entry)];
    instance->keyIndex = entry;
    instance->nextKeyed = slot.first;
    if (slot.first) slot.first->previousKeyed = instance;
    slot.first = instance;
}

// When the key's chain empties, the last entry moves into the gap and its instances' keyIndex is
// rewritten. Example: with keys at 0, 1 and 2, emptying 0 moves entry 2 to 0, and keyCount becomes
// 2.
void L3DEffectManager::unregisterKey(L3D_EFFECT_WORKROOT* instance) {
    const uint32_t entry = instance->keyIndex;
    L3D_EFFECT_KEY& slot = keys[static_cast<int32_t>(entry)];
    if (instance->previousKeyed)
        instance->previousKeyed->nextKeyed = instance->nextKeyed;
    else
        slot.first = instance->nextKeyed;
    if (instance->nextKeyed) instance->nextKeyed->previousKeyed = instance->previousKeyed;
    instance->keyIndex = L3DEffectNoKey;
    instance->previousKeyed = instance->nextKeyed = nullptr;
    if (slot.first) return;
    // The table stays dense: the last entry takes the emptied place.
    const uint32_t last = keyCount - 1;
    if (entry != last) {
        slot = keys[static_cast<int32_t>(last)];
        for (L3D_EFFECT_WORKROOT* moved = slot.first; moved; moved = moved->nextKeyed)
            moved->keyIndex = entry;
    }
    --keyCount;
}

// The instance is unlinked from its key and the active list and given back to the pool. Its
// children are then freed one at a time, since _FreePart removes the head of children each time,
// and the root part last.
void L3DEffectManager::_FreeRoot(L3D_EFFECT_WORKROOT* instance) {
    if (instance->keyIndex != L3DEffectNoKey) unregisterKey(instance);
    if (instance->previous)
        instance->previous->next = instance->next;
    else
        active = instance->next;
    if (instance->next) instance->next->previous = instance->previous;
    instance->previous = instance->next = nullptr;
    instances.Give(instance);
    while (instance->children) _FreePart(instance->children);
    _FreePart(&instance->rootPart);
}

// Every instance under the key loses its attach and trail pointers. Roots with StopFrees are freed
// whole; others free only the children whose part has StopFrees and keep playing.
void L3DEffectManager::StopByKey(const void* key) {
    const uint32_t entry = findKey(key);
    if (entry == keyCount) return;
    L3D_EFFECT_WORKROOT* instance = keys[static_cast<int32_t>(entry)].first;
    while (instance) {
        // next is read first because _FreeRoot clears the instance's key links.
        L3D_EFFECT_WORKROOT* next = instance->nextKeyed;
        instance->attach = instance->trailA = instance->trailB = nullptr;
        if (instance->root->flags & L3DEffectRootStopFrees) {
            _FreeRoot(instance);
        } else {
            L3D_EFFECT_WORKPART* part = instance->children;
            while (part) {
                // nextPart is saved first because _FreePart clears the part's links.
                L3D_EFFECT_WORKPART* nextPart = part->next;
                if (part->part->flags & L3DEffectPartStopFrees) _FreePart(part);
                part = nextPart;
            }
        }
        instance = next;
    }
}

// _FreeRoot removes the head each time, so the loop ends with the active list empty.
void L3DEffectManager::StopAll() {
    while (active) _FreeRoot(active);
}
