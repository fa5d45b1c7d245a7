// The engine's effects: the definition and data files of the system directory, and the
// sound-effect groups their events play.
#include <string>

#include "effects/L3DEffectManager.h"
#include "engine/action/action_engine.h"
#include "engine/action/setup/se_group_list.h"
#include "engine/system/system.h"
#include "foundation/pack/pack_registry.h"
#include "model3d/object/Da3dObject.h"
#include "model3d/object/pack_names.h"
#include "render3d/L3DRenderer.h"
#include "sound/LSeManager.h"

namespace kel {

namespace {

constexpr size_t kEffectGroupListUnits = 256;

std::string systemFileName(const char16_t* systemDirectory, const char16_t* name) {
    return packName(resolvePackPath(systemDirectory, name));
}

}  // namespace

void Engine::loadEffects() {
    L3DRenderer* renderer = system()->renderer().Get();
    if (!renderer || !renderer->effectManager) return;
    L3DEffectManager& effects = *renderer->effectManager;
    const uint32_t pack = defaultPack();
    effects.SetProp(pack, systemFileName(setup_.system, u"effect/effdef").c_str());
    // One renderer serves one engine run; the data of an earlier start on it is kept.
    if (effects.FindData(renderer->systemNnid)) return;
    const std::string dataName = systemFileName(setup_.system, u"effect/effdata");
    const bool present = lfmIsPackDataExist(pack, (dataName + ".dat").c_str());
    L3D_EFFECT_DATA* data = effects.LoadData(renderer->systemNnid, pack, dataName.c_str());
    if (!present) return;
    // The groups the effects play: the manager takes its own references, the list's go.
    char16_t text[kEffectGroupListUnits];
    buildSeGroupList(text, setup_.se, setup_.stage, nullptr, false, &seGroupFileExists);
    L3D_SEGROUPLIST groups;
    Da3dObject::loadSeGroupList(*system(), groups, text);
    effects.SetSeGroupList(data, groups);
    if (renderer->seManager) renderer->seManager->UnloadGroups(groups.groups.Get(), groups.count);
}

}  // namespace kel
