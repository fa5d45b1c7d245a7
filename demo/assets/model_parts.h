#pragma once
// The pieces the demo's models are put together from: parts of coloured quads and boxes, the
// sky box around a scene, still animations, single-part models and collision groups.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/writers/model_file_writer.h"

namespace demo {

using tools::writers::ModelVec3;

ModelVec3 operator+(const ModelVec3& a, const ModelVec3& b);

// One part of coloured quads, written both as the source mesh and as the run-time mesh that
// is drawn. A quad is given by a corner and its two edges u and v; it faces along u x v, its
// corners are (0, u, v, u + v) and its triangles (0, 1, 2) and (2, 1, 3). Each corner takes its
// own colour, so a quad can shade from one edge to the other. The source mesh is also what a
// collision part reads: its triangles keep the same facing.
class QuadPart {
public:
    QuadPart();

    // Colours of the corners 0, u, v and u + v, as 0xAARRGGBB.
    void quad(const ModelVec3& corner, const ModelVec3& u, const ModelVec3& v,
              const std::array<uint32_t, 4>& colours);
    // A quad in one colour.
    void quad(const ModelVec3& corner, const ModelVec3& u, const ModelVec3& v, uint32_t colour);
    // A single triangle facing along (b - a) x (c - b), in one colour.
    void triangle(const ModelVec3& a, const ModelVec3& b, const ModelVec3& c, uint32_t colour);
    // A box around a centre with half sizes, its six faces facing out, in one colour.
    void box(const ModelVec3& centre, const ModelVec3& half, uint32_t colour);

    tools::writers::ModelPart finish(const char* name);

private:
    tools::writers::ModelPart part_;
    tools::writers::ModelMesh mesh_;
    tools::writers::ModelRuntimeMesh runtime_;
};

// A dark ground just below height 0 and a box of sky around a scene, `half` units from its
// centre and `top` units high, the walls shading from a violet horizon to a night blue; the
// ground faces up, the walls and the top face inward.
void addSkyBox(QuadPart& part, float half, float top);

// A looping animation of the whole model that holds still.
tools::writers::ModelAnim stillAnimation(const char* name, uint32_t frames);

// One part in its own part group.
tools::writers::ModelFile singlePartModel(const char* name, tools::writers::ModelPart part);

// Spheres on part 1; `enabled` switches the group on from the start.
tools::writers::ModelCollGroup collGroup(const char* name, uint32_t type, bool enabled,
                                         std::vector<tools::writers::ModelSphere> spheres);

}  // namespace demo
