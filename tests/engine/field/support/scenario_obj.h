#pragma once
// A loaded mesh and walked paths as an OBJ file for reviews in a 3D viewer: one object per
// layer and a thin upright ribbon per path.
#include <string>
#include <vector>

#include "engine/field/map_collision.h"

namespace vor::test {

struct WalkedPath {
    std::string name;
    std::vector<FixedVec3> points;
};

std::string scenarioObj(const MapCollision& collision, const std::vector<WalkedPath>& paths);

}  // namespace vor::test
