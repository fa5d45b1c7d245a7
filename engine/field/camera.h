#pragma once
// The camera entity: its script (camera/main) sets the main camera, which sees the objects,
// bullets and effects, and the map camera, which in map mode sees the map and the objects of
// the first object pass.
#include "engine/field/base.h"
#include "render3d/maths/LMat.h"
#include "render3d/maths/LVec.h"

namespace vor {

class Camera : public Base {
public:
    // Default matrices (a 45-degree, 4:3 perspective from 1 to 100, identity views), no task.
    Camera(Engine& engine, const char16_t* directory);

    // The default matrices, then the script "main" on the camera context table.
    void init();

    // Right-handed perspective (field of view in degrees) and orthographic (width = height x
    // aspect) projections of the main or the map camera.
    static LMat perspective(float fovDegrees, float aspect, float zNear, float zFar);
    static LMat orthographic(float height, float aspect, float zNear, float zFar);
    // The view from eye toward target with the normalised up vector.
    static LMat lookAt(const LVec& eye, const LVec& target, const LVec& up);

    // The point through the main view and projection, each divided by its w.
    LVec screenPosition(const LVec& point) const;

    LMat projection;
    LMat view;
    bool mapMode = false;
    LMat mapProjection;
    LMat mapView;

private:
    void setDefaults();
};

}  // namespace vor
