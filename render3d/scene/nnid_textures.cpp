// The texture step of instances made for the engines (LResManager::GetNnidName): texture names
// resolve inside the directory of the instance's model, registered as its resource name.
#include "foundation/DPath.h"
#include "foundation/DSjisText.h"
#include "foundation/pack/pack_registry.h"
#include "model3d/L3DObjectInstance.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/texture_pack.h"
#include "render3d/diagnostics/diagnostics.h"
#include "render3d/scene/scene_module.h"

using namespace mirel;

void l3dSceneNnidTexture(rcptr<L3DTexture>& texture, L3DObjectInstance& instance, const char* name,
                         uint32_t flags) {
    texture.Reset();
    if (!name || name[0] == '\0') return;
    if (!instance.context.resource)
        l3dError(DSjis<"[LResManager::GetNnidName] 番号 %d は異常">(), 0);
    char path[DPATH_SIZE];
    DPathMake(path, instance.context.resource->name, name, nullptr);
    const uint32_t pack = lfmRegistPack("");
    char found[DPATH_SIZE];
    if (!lfmFindFirstExisting(found, pack, path, kTextureExtensions)) {
        l3dLog(0, DSjis<"テクスチャファイルが見つからない(%s)">(), path);
        return;
    }
    // The device loads the file found here instead of searching for it again.
    if (instance.renderer) texture = instance.renderer->GetTexture(pack, path, flags != 0, found);
}
