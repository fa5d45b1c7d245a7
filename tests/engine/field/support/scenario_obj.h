#pragma once
// A loaded mesh and walked paths as an OBJ file for reviews in a 3D viewer: one object per
// layer and a thin upright ribbon per path.
#include <string>
#include <vector>

#include "engine/field/collision/map_collision.h"

namespace vor::test {

struct WalkedPath {
    std::string name;
    std::vector<FixedVec3> points;
};

std::string scenarioObj(const MapCollision& collision, const std::vector<WalkedPath>& paths);

// Writes scenarioObj as "<name>.obj" into the folder that TESSERA_FIELD_OBJ_DIR names, for a
// review of the scenario; nothing without that variable.
void dumpForReview(const MapCollision& collision, const std::string& name,
                   const std::vector<WalkedPath>& paths);

}  // namespace vor::test
