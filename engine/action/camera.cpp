/*
 * Camera keeps its projection settings and a one-entry cache of the projection for a draw kind.
 * Setting the projection zeroes the cached kind, which is neither kFullView nor kHalfView, so the
 * next projectionFor rebuilds the matrix. CameraPlayer::start drops any running task, sets its own
 * defaults, then starts the camera script, which update resumes each frame.
 */
#include "engine/action/camera.h"

#include "engine/action/action_engine.h"
#include "engine/script/script_vm.h"
#include "engine/simulation/angles.h"

namespace kel {

namespace {

constexpr float kDefaultFov = 0.7853982f;  // pi / 4
constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultFar = 100.0f;

}  // namespace

void Camera::init(Engine& engine, int32_t slot) {
    engine_ = &engine;
    slot_ = slot;
    view_ = LMat::Identity();
    setProjection(kDefaultFov, kDefaultAspect, 1.0f, kDefaultFar);
}

void Camera::setProjection(float fovRadians, float aspect, float zNear, float zFar) {
    LMat::PerspectiveFovRH(projection_, fovRadians, aspect, zNear, zFar);
    fov_ = fovRadians;
    aspect_ = aspect;
    near_ = zNear;
    far_ = zFar;
    // Without this a later projectionFor of the same kind would return a matrix built from the old
    // perspective.
    cachedKind_ = 0;
}

void Camera::setPerspective(float fovDegrees, float aspect, float zNear, float zFar) {
    setProjection(fovDegrees * kDegreesToRadians, aspect, zNear, zFar);
}

void Camera::setView(const LVec& eye, const LVec& target, const LVec& up) {
    LVec unitUp;
    LVec::Normalize(up, unitUp);
    LMat::LookAt(view_, unitUp, eye, target);
}

const LMat& Camera::projectionFor(int32_t kind) {
    // A kind other than 1 or 2 is stored and the old cached matrix comes back unchanged.
    if (kind == cachedKind_) return cachedProjection_;
    if (kind == kFullView) cachedProjection_ = projection_;
    // Example: the default aspect 1.3333334 becomes 0.6666667, the shape of one half-width view.
    if (kind == kHalfView)
        LMat::PerspectiveFovRH(cachedProjection_, fov_, aspect_ * 0.5f, near_, far_);
    cachedKind_ = kind;
    return cachedProjection_;
}

CameraPlayer::~CameraPlayer() { task_.reset(); }

void CameraPlayer::start() {
    // The old task goes before the new one is made, so two camera scripts never exist at once.
    task_.reset();
    setProjection(kDefaultFov, kDefaultAspect, 0.1f, kDefaultFar);
    setView({1.0f, 2.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    Engine& owner = *engine();
    task_ = std::make_unique<ScriptTask>(*owner.vm(), owner.context(Context::Camera));
    task_->runFile(owner.setup().system, u"camera", &owner, this);
}

void CameraPlayer::update() {
    if (task_) task_->update();
}

}  // namespace kel
