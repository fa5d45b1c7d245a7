#pragma once
// Collision meshes for the movement suites, put together from rooms, ramps, steps, walls and
// ceilings in whole units; the builder of the collision file derives neighbours and fans.
#include <cstdint>
#include <vector>

#include "tests/engine/field/support/units.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace vor::test {

class Scenario {
public:
    // Land at height y over x0..x1, z0..z1 in square cells of `cell` units.
    Scenario& floor(int x0, int z0, int x1, int z1, int y = 0, int cell = 2);
    // Land rising from y0 at z0 to y1 at z1 over x0..x1, in columns `cell` units wide (to meet
    // a floor of that cell size) and `rows` along.
    Scenario& ramp(int x0, int x1, int z0, int z1, int y0, int y1, int rows = 1, int cell = 2);
    // A wall from (x0, z0) to (x1, z1) between the heights, facing (dz, 0, -dx).
    Scenario& wall(int x0, int z0, int x1, int z1, int bottom, int top);
    // The four walls around x0..x1, z0..z1, facing in.
    Scenario& walls(int x0, int z0, int x1, int z1, int bottom, int top);
    // Ceiling facing down at height y over x0..x1, z0..z1.
    Scenario& ceiling(int x0, int z0, int x1, int z1, int y);
    // A floor with walls around it.
    Scenario& room(int x0, int z0, int x1, int z1, int wallHeight);
    // Stairs of `count` steps along +z from z0, each `depth` deep and `rise` high (in 1/1024
    // units), over x0..x1, with the risers as walls.
    Scenario& steps(int x0, int x1, int z0, int depth, int rise, int count);
    // Land over a grid of columns x rows cells of `cell` units from (x0, z0), one height per
    // grid point row by row (1/1024 units).
    Scenario& heightGrid(int x0, int z0, int columns, int rows, int cell,
                         const std::vector<int32_t>& heights);
    // A raw triangle of a layer (corners in 1/1024 units).
    Scenario& triangle(tools::writers::CpvmLayer layer, const tools::writers::CpvmVec& a,
                       const tools::writers::CpvmVec& b, const tools::writers::CpvmVec& c);

    // The collision file, with bounds grown by `margin` units past every corner.
    tools::writers::CpvmFile file(int margin = 4) const;

private:
    tools::writers::CpvmMeshBuilder mesh_;
};

}  // namespace vor::test
