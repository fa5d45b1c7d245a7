#pragma once
// The renderer's steps over the effect and model libraries, handed to render3d by
// l3dRegisterSceneModule: whoever makes renderers calls it once before (the system does, as do
// the tools, tests and benchmarks that make their own).
#include <cstdint>

#include "foundation/rcptr.h"

class L3DObjectData;
class L3DObjectInstance;
class L3DRenderer;
struct L3DTexture;
struct L3DTextureContext;

void l3dRegisterSceneModule();

// The steps themselves (render3d/device/scene_hooks.h says what each does).
void l3dSceneCreateEffects(L3DRenderer& renderer);
void l3dSceneStopEffects(L3DRenderer& renderer);
mirel::rcptr<L3DObjectInstance> l3dSceneCreateInstance(L3DRenderer& renderer,
                                                       const mirel::rcptr<L3DObjectData>& model,
                                                       const L3DTextureContext& context);
void l3dSceneNnidTexture(mirel::rcptr<L3DTexture>& texture, L3DObjectInstance& instance,
                         const char* name, uint32_t flags);
