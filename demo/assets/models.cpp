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
using tools::writers::ModelCollGroup;
using tools::writers::ModelEvent;
using tools::writers::ModelFile;
using tools::writers::ModelKey;
using tools::writers::ModelMesh;
using tools::writers::ModelMotion;
using tools::writers::ModelPart;
using tools::writers::ModelPartGroup;
using tools::writers::ModelPartGroupMember;
using tools::writers::ModelRuntimeMesh;
using tools::writers::ModelSphere;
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

    // A box around a centre with half sizes, its six faces facing out, in one colour.
    void box(const ModelVec3& centre, const ModelVec3& half, uint32_t colour) {
        const float x0 = centre[0] - half[0], y0 = centre[1] - half[1], z0 = centre[2] - half[2];
        const float w = 2 * half[0], h = 2 * half[1], d = 2 * half[2];
        const std::array<uint32_t, 4> c{colour, colour, colour, colour};
        quad({x0, y0, z0}, {0, h, 0}, {w, 0, 0}, c);      // back, facing -z
        quad({x0, y0, z0 + d}, {w, 0, 0}, {0, h, 0}, c);  // front, facing +z
        quad({x0, y0, z0}, {0, 0, d}, {0, h, 0}, c);      // left, facing -x
        quad({x0 + w, y0, z0}, {0, h, 0}, {0, 0, d}, c);  // right, facing +x
        quad({x0, y0 + h, z0}, {0, 0, d}, {w, 0, 0}, c);  // top, facing +y
        quad({x0, y0, z0}, {w, 0, 0}, {0, 0, d}, c);      // bottom, facing -y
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
    part.quad({-h, kGroundHeight, -h}, {side, 0, 0}, up, wall);  // far side, facing +z
    part.quad({h, kGroundHeight, h}, {-side, 0, 0}, up, wall);   // near side, facing -z
    part.quad({h, kGroundHeight, -h}, {0, 0, side}, up, wall);   // right side, facing -x
    part.quad({-h, kGroundHeight, h}, {0, 0, -side}, up, wall);  // left side, facing +x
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

ModelCollGroup collGroup(const char* name, uint32_t type, bool enabled,
                         std::vector<ModelSphere> spheres) {
    ModelCollGroup group;
    group.name = name;
    group.type = type;
    group.flags = enabled ? 1u : 0u;
    group.spheres = std::move(spheres);
    return group;
}

// Switches the collision group named by the animation's pool on (mode 1) or off (mode 2).
ModelEvent collisionSwitch(uint32_t frame, uint32_t nameLength, uint32_t mode) {
    ModelEvent event;
    event.kind = 4;
    event.frame = frame;
    event.name1 = tools::writers::modelRef(0, nameLength);
    event.word = mode;
    return event;
}

}  // namespace

std::string fighterModel() {
    QuadPart body;
    body.box({0.0f, 0.8f, 0.0f}, {0.35f, 0.6f, 0.22f}, 0xFFC85A3Cu);    // torso
    body.box({0.0f, 1.65f, 0.0f}, {0.2f, 0.2f, 0.2f}, 0xFFE8D8C0u);     // head
    body.box({0.0f, 1.1f, 0.34f}, {0.12f, 0.12f, 0.14f}, 0xFFF0F0F0u);  // fist, in front
    ModelFile model = singlePartModel("fighter", body.finish("body"));
    model.collGroups = {
        collGroup("move", 0, true,
                  {ModelSphere{1, 0, {0.0f, 0.4f, 0.0f}, 0.4f},
                   ModelSphere{1, 0, {0.0f, 1.45f, 0.0f}, 0.4f}}),
        collGroup("body", 3, true,
                  {ModelSphere{1, 0, {0.0f, 0.6f, 0.0f}, 0.4f},
                   ModelSphere{1, 0, {0.0f, 1.3f, 0.0f}, 0.4f},
                   ModelSphere{1, 0, {0.0f, 1.7f, 0.0f}, 0.25f}}),
        collGroup("fist", 4, false, {ModelSphere{1, 0, {0.0f, 1.1f, 0.6f}, 0.3f}}),
    };
    // The attack lunges forward and back; the fist counts from frame 5 to frame 13.
    ModelAnim attack = stillAnimation("attack", 20);
    attack.pool = "fist";
    attack.events = {collisionSwitch(5, 4, 1), collisionSwitch(14, 4, 2)};
    ModelMotion lunge;
    lunge.keys = {ModelKey{0}, ModelKey{8, 0, {0.0f, 0.0f, 0.35f}}, ModelKey{20}};
    attack.motions = {lunge};
    // The hit recoils backward.
    ModelAnim hit = stillAnimation("hit", 16);
    ModelMotion recoil;
    recoil.keys = {ModelKey{0}, ModelKey{4, 0, {0.0f, 0.0f, -0.25f}}, ModelKey{16}};
    hit.motions = {recoil};
    model.anims = {stillAnimation("default", 60), attack, hit};
    return tools::writers::writeModelFile(model);
}

std::string shotModel() {
    QuadPart shot;
    shot.box({0.0f, 0.0f, 0.0f}, {0.15f, 0.15f, 0.15f}, 0xFFFFE070u);
    ModelFile model = singlePartModel("shot", shot.finish("shot"));
    model.collGroups = {collGroup("shot", 4, true, {ModelSphere{1, 0, {}, 0.2f}})};
    model.anims = {stillAnimation("normal", 30), stillAnimation("hit", 10)};
    return tools::writers::writeModelFile(model);
}

std::string arenaModel() {
    QuadPart arena;
    addFloor(arena);
    addSurroundings(arena);
    ModelFile model = singlePartModel("arena", arena.finish("arena"));
    model.anims = {stillAnimation("start", 60)};
    return tools::writers::writeModelFile(model);
}

}  // namespace demo
