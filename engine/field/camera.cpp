/*
 * Holds a camera's projection and view matrices, plus a separate pair for map mode. These start
 * from a right-handed 45-degree, 4:3 perspective over 1 to 100, with identity views. init restores
 * these defaults and then starts the "main" script in the engine's camera context. The static
 * helpers build matrices from script-style arguments, and screenPosition maps a world point
 * through view and then projection.
 */
#include "engine/field/camera.h"

#include "engine/field/field_engine.h"

namespace vor {

namespace {

// Only perspective converts degrees; the default field of view is already in radians.
constexpr float kDegreesToRadians = 0.017453292f;
// The default projection: 45 degrees, 4:3, from 1 to 100.
constexpr float kDefaultFov = 0.7853982f;
constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 100.0f;

}  // namespace

Camera::Camera(Engine& engine, const char16_t* directory)
    : Base(engine, BaseKind::Camera, directory) {
    setDefaults();
}

void Camera::init() {
    setDefaults();
    // Without an engine the defaults are set but no script starts.
    if (Engine* owner = engine()) startScript(u"main", owner->context(Context::Camera));
}

void Camera::setDefaults() {
    LMat::PerspectiveFovRH(projection, kDefaultFov, kDefaultAspect, kDefaultNear, kDefaultFar);
    view = LMat::Identity();
    mapMode = false;
    // Map mode starts off, with the default projection and an identity view.
    mapProjection = projection;
    mapView = LMat::Identity();
}

LMat Camera::perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    LMat out;
    LMat::PerspectiveFovRH(out, fovDegrees * kDegreesToRadians, aspect, zNear, zFar);
    return out;
}

// The width follows from the aspect: a height of 10 at aspect 1.5 gives 15.
LMat Camera::orthographic(float height, float aspect, float zNear, float zFar) {
    LMat out;
    LMat::OrthoRH(out, height * aspect, height, zNear, zFar);
    return out;
}

LMat Camera::lookAt(const LVec& eye, const LVec& target, const LVec& up) {
    LVec normalUp;
    // Up is normalised before the library's LookAt, which takes up, eye and target in that order.
    LVec::Normalize(up, normalUp);
    LMat out;
    LMat::LookAt(out, normalUp, eye, target);
    return out;
}

// The result stays in projection coordinates; no viewport mapping is applied.
LVec Camera::screenPosition(const LVec& point) const {
    LVec viewed;
    LMat::TransformCoord(point, view, viewed);
    LVec projected;
    LMat::TransformCoord(viewed, projection, projected);
    return projected;
}

}  // namespace vor
