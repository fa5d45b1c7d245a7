/*
 * Keeps the renderer's name registry. makeKey turns a name into a lower-cased copy, its length and
 * a one-byte sum. find walks the bucket picked by that sum and compares length first, then bytes.
 * AddNnid puts a record in the next free slot of the block store and pushes it onto the front of
 * its bucket. GetNnidName only forwards to the texture step registered in the scene hooks.
 */
#include "render3d/device/LResManager.h"

#include <cassert>

#include "foundation/DSjisText.h"
#include "foundation/DStr.h"
#include "render3d/device/scene_hooks.h"
#include "render3d/diagnostics/diagnostics.h"
#include "render3d/text/text_lower.h"

using mirel::DSjis;
namespace {

// Lower-casing happens before hashing, so "Tex" and "tex" give the same key and find treats them
// as one name.
L3DNameKey makeKey(const char* name) {
    L3DNameKey key{};
    mirel::DStrCopyN(key.name, name, sizeof key.name);
    l3dToLower(key.name, key.name);
    key.length = 0;
    key.hash = 0;
    for (const char* p = key.name; *p != '\0'; ++p, ++key.length)
        key.hash = (key.hash + static_cast<uint8_t>(*p)) & 0xFF;
    return key;
}

}  // namespace

L3DNameKey l3dCalcNameHash(const char* name) {
    // A null name is mapped to the empty string, so it reaches the empty-name report instead of
    // being read through.
    const L3DNameKey key = makeKey(name ? name : "");
    if (key.length == 0)
        l3dError(
            "%s",
            DSjis<"[L3DRenderer::_CalcHash] 無名リソースに対してハッシュの計算が指示された">());
    return key;
}

// Comparing only key.length bytes is enough because equal lengths are checked first and both names
// are already lower-cased.
L3D_RENDERER_NNID* LResManager::find(const L3DNameKey& key) const {
    for (L3D_RENDERER_NNID* record = nnidBuckets_[key.hash]; record; record = record->next)
        if (record->length == key.length &&
            mirel::DStrCompareN(record->name, key.name, key.length) == 0)
            return record;
    return nullptr;
}

// The key comes from l3dCalcNameHash, so an empty or null name is reported here rather than simply
// not found.
L3D_RENDERER_NNID* LResManager::FindNnid(const char* name) const {
    return find(l3dCalcNameHash(name));
}

L3D_RENDERER_NNID* LResManager::GetNnid(const char* name) const {
    L3D_RENDERER_NNID* record = FindNnid(name);
    if (!record) l3dError(DSjis<"[LResManager::GetNnid] 名前 \"%s\" は登録されていません">(), name);
    return record;
}

L3D_RENDERER_NNID* LResManager::AddNnid(const char* name) {
    // This check runs before makeKey, so a null name is never copied.
    if (!name || name[0] == '\0') l3dError("%s", DSjis<"[LResManager::AddNnid] 無名は無効">());
    const L3DNameKey key = makeKey(name);
    if (find(key))
        l3dError(DSjis<"[LResManager::AddNnid] すでに名前 \"%s\" は登録されている">(), name);
    // Slot index 32 goes to block 1, slot 0; the block is added only when index / 32 reaches the
    // number of blocks. Blocks are separately allocated arrays, so growing the vector never moves
    // existing records.
    const uint32_t index = nnidCount_++;
    if (index / BlockSize >= nnids_.size())
        nnids_.push_back(std::make_unique<std::array<L3D_RENDERER_NNID, BlockSize>>());
    L3D_RENDERER_NNID& record = (*nnids_[index / BlockSize])[index % BlockSize];
    mirel::DStrCopyN(record.name, key.name, sizeof record.name);
    record.length = key.length;
    record.hash = key.hash;
    // The new record becomes the bucket head; the old head's previous link is pointed back at it.
    record.previous = nullptr;
    record.next = nnidBuckets_[key.hash];
    if (record.next) record.next->previous = &record;
    nnidBuckets_[key.hash] = &record;
    return &record;
}

void LResManager::GetNnidName(mirel::rcptr<L3DTexture>& texture, L3DObjectInstance& instance,
                              const char* name, uint32_t flags) {
    // The assert only guards debug builds; in other builds a missing hook is called as it stands.
    assert(l3dSceneHooks().nnidTexture && "render3d_scene registers the texture step");
    l3dSceneHooks().nnidTexture(texture, instance, name, flags);
}
