#pragma once
// The renderer's steps that need the effect and model libraries, which lie above render3d.
// render3d_scene hands them over once at start-up (l3dRegisterSceneModule), as the framework's
// file module hands its start and stop to the core; L3DRenderer and LResManager call them.
// Without them a renderer makes no effect manager, and making an object instance or resolving
// its textures is a programming error.
#include <cstdint>

#include "foundation/rcptr.h"

class L3DObjectData;
class L3DObjectInstance;
class L3DRenderer;
struct L3DTexture;
struct L3DTextureContext;

struct L3DSceneHooks {
    // Makes the effect manager and binds it to the renderer (the end of Create).
    void (*createEffects)(L3DRenderer& renderer) = nullptr;
    // Frees every playing effect instance of the renderer's manager (StopAll).
    void (*stopEffects)(L3DRenderer& renderer) = nullptr;
    // A new instance of the model with the texture context, initialised and appended to the
    // renderer's instance list (CreateObjectInstance).
    mirel::rcptr<L3DObjectInstance> (*createInstance)(L3DRenderer& renderer,
                                                      const mirel::rcptr<L3DObjectData>& model,
                                                      const L3DTextureContext& context) = nullptr;
    // The texture of `name` inside the directory of the instance's resource record
    // (LResManager::GetNnidName).
    void (*nnidTexture)(mirel::rcptr<L3DTexture>& texture, L3DObjectInstance& instance,
                        const char* name, uint32_t flags) = nullptr;
};

void l3dSetSceneHooks(const L3DSceneHooks& hooks);
const L3DSceneHooks& l3dSceneHooks();
