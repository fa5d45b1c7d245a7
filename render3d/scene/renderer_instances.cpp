// The renderer's object instances: made, initialised and listed in creation order (their own
// release unlists them, in render3d).
#include "model3d/L3DObjectInstance.h"
#include "render3d/L3DRenderer.h"
#include "render3d/scene/scene_module.h"

using mirel::rcptr;

namespace {

void releaseInstance(L3DObjectInstance& instance) { instance._Release(); }

}  // namespace

rcptr<L3DObjectInstance> l3dSceneCreateInstance(L3DRenderer& renderer,
                                                const rcptr<L3DObjectData>& model,
                                                const L3DTextureContext& context) {
    renderer.instanceRelease = releaseInstance;
    rcptr<L3DObjectInstance> instance;
    instance.Create();
    // The renderer's list holds the instance, so the instance's handle back counts nothing.
    instance->Init(rcptr<L3DRenderer>::NonOwning(&renderer), model, context);
    renderer.instances.AddTail(rcptr<L3DObjectInstance>::NonOwning(instance.Get()));
    return instance;
}
