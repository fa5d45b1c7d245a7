// The camera context, where the "camera" script of a drawn slot runs: the camera's projection
// and view, its slot, and what a camera may read (and the parameters it may set) of the players.
#include "engine/action/camera.h"
#include "engine/action/natives/native_support.h"
#include "engine/action/natives/slot_natives.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"

namespace kel {

namespace {

// The camera of the running task: one of the engine's cameras.
Camera* callingCamera(HSQUIRRELVM vm) {
    return callingSlotObject(vm, [](Engine& engine, int32_t slot) { return engine.camera(slot); });
}

void cameraSetPerspective(HSQUIRRELVM vm, float fovDegrees, float aspect, float zNear, float zFar) {
    if (Camera* camera = callingCamera(vm)) camera->setPerspective(fovDegrees, aspect, zNear, zFar);
}

LVec vectorArg(const ScriptObject& value) {
    const Vec3 v = vec3Arg(u"cameraSetView", value);
    return LVec{v.x, v.y, v.z};
}

void cameraSetView(HSQUIRRELVM vm, ScriptObject eye, ScriptObject target, ScriptObject up) {
    const LVec e = vectorArg(eye), t = vectorArg(target), u = vectorArg(up);
    if (Camera* camera = callingCamera(vm)) camera->setView(e, t, u);
}

int32_t cameraGetPlayerId(HSQUIRRELVM vm) {
    const Camera* camera = callingCamera(vm);
    return camera ? camera->slot() : 0;
}

}  // namespace

void registerCameraNatives(const ScriptObject& table) {
    table.addFunction(u"cameraSetPerspective", &cameraSetPerspective)
        .addFunction(u"cameraSetView", &cameraSetView)
        .addFunction(u"cameraGetPlayerId", &cameraGetPlayerId)
        .addFunction(u"playerGetParameterValue", &playerGetParameterValue)
        .addFunction(u"playerSetParameterValue", &playerSetParameterValue)
        .addFunction(u"playerGetCollMove", &playerGetCollMove)
        .addFunction(u"playerGetPos", &playerGetPos)
        .addFunction(u"playerGetRot", &playerGetRot);
}

}  // namespace kel
