/*
 * Hands render3d one hook table naming this module's four scene steps.
 */
#include "render3d/scene/scene_module.h"

#include "render3d/device/scene_hooks.h"

void l3dRegisterSceneModule() {
    L3DSceneHooks hooks;
    hooks.createEffects = l3dSceneCreateEffects;
    hooks.stopEffects = l3dSceneStopEffects;
    hooks.createInstance = l3dSceneCreateInstance;
    hooks.nnidTexture = l3dSceneNnidTexture;
    l3dSetSceneHooks(hooks);
}
