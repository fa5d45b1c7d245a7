#include "demo/assets/models.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/writers/model_file_writer.h"

namespace demo {

namespace {

using tools::writers::ModelAnim;
using tools::writers::ModelFile;
using tools::writers::ModelMesh;
using tools::writers::ModelMotion;
using tools::writers::ModelPart;
using tools::writers::ModelPartGroup;
using tools::writers::ModelPartGroupMember;
using tools::writers::ModelRuntimeMesh;
using tools::writers::ModelVec3;
using tools::writers::ModelVertex;

ModelVec3 operator+(const ModelVec3& a, const ModelVec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The unit normal of the plane of two edges, along a x b.
ModelVec3 unitCross(const ModelVec3& a, const ModelVec3& b) {
    const ModelVec3 c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    return {c[0] / length, c[1] / length, c[2] / length};
}

// One part of coloured quads, written both as the source mesh and as the run-time mesh that
// is drawn. A quad is given by a corner and its two edges u and v; it faces along u x v, its
// corners are (0, u, v, u + v) and its triangles (0, 1, 2) and (2, 1, 3). Each corner takes its
// own colour, so a quad can shade from one edge to the other.
class QuadPart {
public:
    QuadPart() {
        mesh_.positions.clear();
        mesh_.normals.clear();
        mesh_.corners.clear();
        mesh_.indices.clear();
        runtime_.vertices.clear();
        runtime_.indices.clear();
        part_.colours.clear();
    }

    // Colours of the corners 0, u, v and u + v, as 0xAARRGGBB.
    void quad(const ModelVec3& corner, const ModelVec3& u, const ModelVec3& v,
              const std::array<uint32_t, 4>& colours) {
        const ModelVec3 facing = unitCross(u, v);
        const auto normal = static_cast<uint32_t>(mesh_.normals.size());
        mesh_.normals.push_back(facing);
        const auto base = static_cast<uint32_t>(mesh_.positions.size());
        const std::array<ModelVec3, 4> points{corner, corner + u, corner + v, corner + u + v};
        for (size_t i = 0; i < points.size(); ++i) {
            const auto colour = static_cast<uint32_t>(part_.colours.size());
            part_.colours.push_back(colours[i]);
            mesh_.corners.push_back({base + static_cast<uint32_t>(i), normal, colour, 0});
            mesh_.positions.push_back(points[i]);
            ModelVertex vertex;
            vertex.position = points[i];
            vertex.normal = facing;
            vertex.colour = colours[i];
            runtime_.vertices.push_back(vertex);
        }
        for (const uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) {
            mesh_.indices.push_back(base + i);
            runtime_.indices.push_back(static_cast<uint16_t>(base + i));
        }
    }

    ModelPart finish(const char* name) {
        mesh_.primitiveCount = static_cast<uint32_t>(mesh_.indices.size() / 3);
        runtime_.primitiveCount = mesh_.primitiveCount;
        part_.name = name;
        part_.meshes = {mesh_};
        part_.runtimes = {runtime_};
        return part_;
    }

private:
    ModelPart part_;
    ModelMesh mesh_;
    ModelRuntimeMesh runtime_;
};

// The floor: tiles per side, their width in world units, and two colours alternating as a
// chequer (a dusk blue and a sand grey).
constexpr int kTilesPerSide = 4;
constexpr float kTileWidth = 4.0f;
constexpr std::array<uint32_t, 2> kTileColours{0xFF4A5A8Cu, 0xFFB8B0A0u};
// The surroundings: a dark ground and a box of sky around the floor, its walls shading from a
// violet horizon to a night blue at the top.
constexpr float kSkyHalf = 40.0f;
constexpr float kSkyTop = 25.0f;
constexpr float kGroundHeight = -0.05f;
constexpr uint32_t kGround = 0xFF20242Cu;
constexpr uint32_t kHorizon = 0xFF6A5A8Au;
constexpr uint32_t kNight = 0xFF0C1030u;

void addFloor(QuadPart& part) {
    const float start = -kTileWidth * kTilesPerSide / 2.0f;
    for (int row = 0; row < kTilesPerSide; ++row)
        for (int column = 0; column < kTilesPerSide; ++column) {
            const uint32_t colour = kTileColours[static_cast<size_t>((row + column) % 2)];
            const ModelVec3 corner{start + kTileWidth * static_cast<float>(column), 0.0f,
                                   start + kTileWidth * static_cast<float>(row)};
            part.quad(corner, {0, 0, kTileWidth}, {kTileWidth, 0, 0},
                      {colour, colour, colour, colour});
        }
}

// The ground faces up, the walls and the top face inward.
void addSurroundings(QuadPart& part) {
    const float h = kSkyHalf, side = 2.0f * kSkyHalf;
    part.quad({-h, kGroundHeight, -h}, {0, 0, side}, {side, 0, 0},
              {kGround, kGround, kGround, kGround});
    const ModelVec3 up{0, kSkyTop - kGroundHeight, 0};
    const std::array<uint32_t, 4> wall{kHorizon, kHorizon, kNight, kNight};
    part.quad({-h, kGroundHeight, -h}, {side, 0, 0}, up, wall);   // far side, facing +z
    part.quad({h, kGroundHeight, h}, {-side, 0, 0}, up, wall);    // near side, facing -z
    part.quad({h, kGroundHeight, -h}, {0, 0, side}, up, wall);    // right side, facing -x
    part.quad({-h, kGroundHeight, h}, {0, 0, -side}, up, wall);   // left side, facing +x
    part.quad({-h, kSkyTop, -h}, {side, 0, 0}, {0, 0, side}, {kNight, kNight, kNight, kNight});
}

// A looping animation of the whole model that holds still.
ModelAnim stillAnimation(const char* name, uint32_t frames) {
    ModelAnim anim;
    anim.name = name;
    anim.endFrame = frames;
    anim.partGroup = 1;
    anim.motions = {ModelMotion{}};
    return anim;
}

// One part in its own part group.
ModelFile singlePartModel(const char* name, ModelPart part) {
    ModelFile model;
    model.name = name;
    model.parts = {std::move(part)};
    model.partGroups = {ModelPartGroup{name, {ModelPartGroupMember{}}}};
    return model;
}

}  // namespace

std::string arenaModel() {
    QuadPart arena;
    addFloor(arena);
    addSurroundings(arena);
    ModelFile model = singlePartModel("arena", arena.finish("arena"));
    model.anims = {stillAnimation("start", 60)};
    return tools::writers::writeModelFile(model);
}

}  // namespace demo
