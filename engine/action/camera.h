#pragma once
// The camera of a player slot: a projection and a view, asked for by the engine when it draws
// the slot's view. A drawn slot's camera (CameraPlayer) is steered by the "camera" script of the
// system directory; a slot that is not drawn has a CameraNone that keeps the defaults.
#include <cstdint>
#include <memory>

#include "render3d/maths/LMat.h"
#include "render3d/maths/LVec.h"

class ScriptTask;

namespace kel {

class Engine;

// Projection kinds of drawView: 1 a full view, 2 a half-width view of split-screen drawing.
inline constexpr int32_t kFullView = 1;
inline constexpr int32_t kHalfView = 2;

class Camera {
public:
    virtual ~Camera() = default;

    // The slot's defaults: identity view, a 45-degree 4:3 perspective from 1 to 100.
    void init(Engine& engine, int32_t slot);
    // Runs once per frame after the world moved.
    virtual void update() {}

    // The perspective of a vertical field of view in degrees; the drawing cache is cleared.
    void setPerspective(float fovDegrees, float aspect, float zNear, float zFar);
    // The right-handed view from eye toward target; up is normalised first.
    void setView(const LVec& eye, const LVec& target, const LVec& up);

    // The projection for a view of that kind: kind 1 the camera's own, kind 2 the same field
    // of view at half the aspect; kept until the kind changes or the perspective is set.
    const LMat& projectionFor(int32_t kind);

    Engine* engine() const { return engine_; }
    int32_t slot() const { return slot_; }
    const LMat& projection() const { return projection_; }
    const LMat& view() const { return view_; }

protected:
    void setProjection(float fovRadians, float aspect, float zNear, float zFar);

private:
    Engine* engine_ = nullptr;
    int32_t slot_ = 0;
    LMat projection_ = LMat::Identity();
    float fov_ = 0.0f;
    float aspect_ = 0.0f;
    float near_ = 0.0f;
    float far_ = 0.0f;
    int32_t cachedKind_ = 0;
    LMat cachedProjection_ = LMat::Identity();
    LMat view_ = LMat::Identity();
};

// The camera of a slot that is not drawn.
class CameraNone final : public Camera {};

class CameraPlayer final : public Camera {
public:
    // The task goes first: its script may still refer to the camera.
    ~CameraPlayer() override;
    // A near plane of 0.1, the view from (1, 2, 5) toward the origin, then the script "camera"
    // of the system directory in the camera context with this camera as its object.
    void start();
    // Resumes the script.
    void update() override;

    ScriptTask* task() const { return task_.get(); }

private:
    std::unique_ptr<ScriptTask> task_;
};

}  // namespace kel
