#include "demo/assets/yard_collision.h"

#include "demo/assets/yard_layout.h"
#include "tools/writers/cpvm_mesh_builder.h"
#include "tools/writers/cpvm_writer.h"

namespace demo {

namespace {

using tools::writers::CpvmCeiling;
using tools::writers::CpvmLand;
using tools::writers::CpvmMeshBuilder;
using tools::writers::CpvmVec;
using tools::writers::CpvmWall;
using namespace yard;

constexpr int32_t kUnit = 1024;
// Map groups, by their index in the file.
constexpr uint32_t kGroundGroup = 0, kWaterGroup = 1;
// Land groups that scripts read under an object.
constexpr uint32_t kLawnLand = 0, kPuddleLand = 1, kRampLand = 2;

CpvmVec at(int x, int y, int z) { return {x * kUnit, y * kUnit, z * kUnit}; }

void addFloor(CpvmMeshBuilder& mesh) {
    for (int x = -kHalf; x < kHalf; x += kCell)
        for (int z = -kHalf; z < kHalf; z += kCell) {
            if (!floorCell(x, z)) continue;
            const bool puddle = puddleCell(x, z);
            mesh.addQuad(CpvmLand, at(x, 0, z), at(x, 0, z + kCell), at(x + kCell, 0, z + kCell),
                         at(x + kCell, 0, z), puddle ? kPuddleLand : kLawnLand,
                         puddle ? kWaterGroup : kGroundGroup);
        }
}

// A wall from (x0, z0) to (x1, z1) between the heights, facing (z1 - z0, 0, x0 - x1).
void addWall(CpvmMeshBuilder& mesh, int x0, int z0, int x1, int z1, int bottom, int top) {
    mesh.addQuad(CpvmWall, at(x0, bottom, z0), at(x0, top, z0), at(x1, top, z1), at(x1, bottom, z1),
                 kLawnLand, kGroundGroup);
}

// Walls around x0..x1, z0..z1 facing in.
void addWallsAround(CpvmMeshBuilder& mesh, int x0, int z0, int x1, int z1, int bottom, int top) {
    addWall(mesh, x1, z0, x0, z0, bottom, top);  // facing +z
    addWall(mesh, x0, z0, x0, z1, bottom, top);  // facing +x
    addWall(mesh, x0, z1, x1, z1, bottom, top);  // facing -z
    addWall(mesh, x1, z1, x1, z0, bottom, top);  // facing -x
}

// The ramp in columns one cell wide, so that its foot meets the floor's cells edge to edge.
void addRamp(CpvmMeshBuilder& mesh) {
    for (int x = kRampX0; x < kRampX1; x += kCell)
        mesh.addQuad(CpvmLand, at(x, 0, kRampZ0), at(x, kRampTop, kRampZ1),
                     at(x + kCell, kRampTop, kRampZ1), at(x + kCell, 0, kRampZ0), kRampLand,
                     kGroundGroup);
    mesh.addTriangle(CpvmWall, at(kRampX0, 0, kRampZ0), at(kRampX0, 0, kRampZ1),
                     at(kRampX0, kRampTop, kRampZ1), kLawnLand, kGroundGroup);  // facing -x
    mesh.addTriangle(CpvmWall, at(kRampX1, 0, kRampZ0), at(kRampX1, kRampTop, kRampZ1),
                     at(kRampX1, 0, kRampZ1), kLawnLand, kGroundGroup);  // facing +x
}

void addSlab(CpvmMeshBuilder& mesh) {
    constexpr auto y = static_cast<int32_t>(kSlabHeight * kUnit);
    const auto corner = [](int x, int z) { return CpvmVec{x * kUnit, y, z * kUnit}; };
    mesh.addQuad(CpvmCeiling, corner(kSlabX0, kSlabZ0), corner(kSlabX1, kSlabZ0),
                 corner(kSlabX1, kSlabZ1), corner(kSlabX0, kSlabZ1), kLawnLand, kGroundGroup);
}

void addWell(CpvmMeshBuilder& mesh) {
    const int x1 = kWellX0 + kCell, z1 = kWellZ0 + kCell;
    mesh.addQuad(CpvmLand, at(kWellX0, -kWellDepth, kWellZ0), at(kWellX0, -kWellDepth, z1),
                 at(x1, -kWellDepth, z1), at(x1, -kWellDepth, kWellZ0), kLawnLand, kGroundGroup);
    addWallsAround(mesh, kWellX0, kWellZ0, x1, z1, -kWellDepth, 0);
}

}  // namespace

std::string yardCollision() {
    CpvmMeshBuilder mesh;
    addFloor(mesh);
    addWallsAround(mesh, -kHalf, -kHalf, kHalf, kHalf, 0, kWallHeight);
    addRamp(mesh);
    addSlab(mesh);
    addWell(mesh);
    tools::writers::CpvmFile file;
    file.events = {tools::writers::CpvmEvent{1, 1, {u"water"}}};
    file.groups = {tools::writers::CpvmGroup{u"ground", 0, {}},
                   tools::writers::CpvmGroup{u"water", 0, {0}}};
    mesh.build(file, 4 * kUnit);
    return tools::writers::writeCpvm(file);
}

}  // namespace demo
