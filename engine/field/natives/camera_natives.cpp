// The camera context: the camera script sets the main and the map camera of its own entity.
#include "engine/field/camera.h"
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/script/script_native.h"

namespace vor {

namespace {

// The camera entity whose script calls, or null for a script of another entity.
Camera* ownCamera(HSQUIRRELVM vm) {
    Base* entity = callingEntity(vm);
    return entity && entity->kind() == BaseKind::Camera ? static_cast<Camera*>(entity) : nullptr;
}

// The three Vec3 arguments of a view.
void viewArgs(const char16_t* native, const ScriptObject (&values)[3], LVec (&out)[3]) {
    for (int i = 0; i < 3; ++i) out[i] = lvecOf(vec3Arg(native, values[i]));
}

void cameraSetPerspective(HSQUIRRELVM vm, float fov, float aspect, float zNear, float zFar) {
    if (Camera* camera = ownCamera(vm))
        camera->projection = Camera::perspective(fov, aspect, zNear, zFar);
}

void cameraSetOrthographic(HSQUIRRELVM vm, float height, float aspect, float zNear, float zFar) {
    if (Camera* camera = ownCamera(vm))
        camera->projection = Camera::orthographic(height, aspect, zNear, zFar);
}

void cameraSetView(HSQUIRRELVM vm, ScriptObject eye, ScriptObject target, ScriptObject up) {
    LVec v[3];
    viewArgs(u"cameraSetView", {eye, target, up}, v);
    if (Camera* camera = ownCamera(vm)) camera->view = Camera::lookAt(v[0], v[1], v[2]);
}

void cameraSetMapMode(HSQUIRRELVM vm, bool on) {
    if (Camera* camera = ownCamera(vm)) camera->mapMode = on;
}

void cameraSetMapPerspective(HSQUIRRELVM vm, float fov, float aspect, float zNear, float zFar) {
    if (Camera* camera = ownCamera(vm))
        camera->mapProjection = Camera::perspective(fov, aspect, zNear, zFar);
}

void cameraSetMapOrthographic(HSQUIRRELVM vm, float height, float aspect, float zNear, float zFar) {
    if (Camera* camera = ownCamera(vm))
        camera->mapProjection = Camera::orthographic(height, aspect, zNear, zFar);
}

void cameraSetMapView(HSQUIRRELVM vm, ScriptObject eye, ScriptObject target, ScriptObject up) {
    LVec v[3];
    viewArgs(u"cameraSetMapView", {eye, target, up}, v);
    if (Camera* camera = ownCamera(vm)) camera->mapView = Camera::lookAt(v[0], v[1], v[2]);
}

}  // namespace

void registerCameraNatives(const ScriptObject& table) {
    table.addFunction(u"cameraSetPerspective", &cameraSetPerspective)
        .addFunction(u"cameraSetOrthographic", &cameraSetOrthographic)
        .addFunction(u"cameraSetView", &cameraSetView)
        .addFunction(u"cameraSetMapMode", &cameraSetMapMode)
        .addFunction(u"cameraSetMapPerspective", &cameraSetMapPerspective)
        .addFunction(u"cameraSetMapOrthographic", &cameraSetMapOrthographic)
        .addFunction(u"cameraSetMapView", &cameraSetMapView);
}

}  // namespace vor
