// Fuzz target: a whole model file over arbitrary bytes made into an object instance beside a
// renderer without a device, then every animation played from its start for some frames with
// its events and the model's own. Every failure must be the fatal LExceptGame, never a crash,
// an overflow or a read outside a table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model3d/L3DAnimInstance.h"
#include "model3d/L3DObjectData.h"
#include "model3d/L3DObjectInstance.h"
#include "pixelconv/math_tables.h"
#include "render3d/L3DRenderer.h"
#include "render3d/diagnostics/diagnostics.h"
#include "render3d/scene/scene_module.h"
#include "tests/foundation/support/memory_stream.h"

using namespace mirel;

namespace {

constexpr int kFramesPerAnimation = 24;

rcptr<L3DObjectData> loadModel(const uint8_t* data, size_t size) {
    DFile file;
    tessera::test::attachMemory(file, std::string(reinterpret_cast<const char*>(data), size));
    rcptr<L3DObjectData> model;
    model.Create();
    model->Load(file);
    for (auto it = model->parts._GetFirstNode(); it != model->parts._GetEndNode(); it = it.Next()) {
        L3DPartData& part = *it.GetRef();
        if (part.meshCount > 0 && part.runtimeCount == 0) part.CompileRuntime();
    }
    return model;
}

void playEveryAnimation(L3DObjectInstance& instance) {
    DList<L3DAnimData>& anims = instance.model->anims;
    for (auto it = anims._GetFirstNode(); it != anims._GetEndNode(); it = it.Next()) {
        const rcptr<L3DAnimInstance> anim = instance.FindAnimInstance(it.GetRef());
        instance.SetCurrentAnim(anim, 1);
        for (int frame = 0; frame < kFramesPerAnimation; ++frame) instance.ForwardAnimFrame();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    l3dDiagMode = 0;                                      // no message boxes, nothing kept
    static const bool tables = mirel::DMathInitTables();  // the texture waves' sine table
    (void)tables;
    l3dRegisterSceneModule();  // the renderer's instance step lives in render3d_scene
    try {
        const rcptr<L3DObjectData> model = loadModel(data, size);
        L3DRenderer renderer;
        const rcptr<L3DObjectInstance> instance =
            renderer.CreateObjectInstance(model, L3DTextureContext{});
        playEveryAnimation(*instance);
    } catch (const LExceptGame&) {
    }
    return 0;
}
