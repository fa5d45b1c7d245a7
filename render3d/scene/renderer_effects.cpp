// The renderer's effect steps: the effect manager made and bound after the renderer's own
// Create steps, and its playing instances freed after StopAll has stopped the sound voices.
// Release drops the manager in render3d itself, through its counted handle.
#include "effects/L3DEffectManager.h"
#include "render3d/L3DRenderer.h"
#include "render3d/scene/scene_module.h"

using mirel::rcptr;

void l3dSceneCreateEffects(L3DRenderer& renderer) {
    rcptr<L3DEffectManager> manager;
    manager.Create();
    // The renderer owns the manager; the manager's handle back counts nothing, so the two
    // form no cycle.
    manager->Init(rcptr<L3DRenderer>::NonOwning(&renderer));
    renderer.effectManager = std::move(manager);
}

void l3dSceneStopEffects(L3DRenderer& renderer) {
    L3DEffectManager& manager = *renderer.effectManager;
    while (L3D_EFFECT_WORKROOT* instance = manager.active) manager._FreeRoot(instance);
}
