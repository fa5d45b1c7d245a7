#pragma once
// Models in memory for collision parts: one part, one piece per name, triangles given by their
// corners in units.
#include <array>
#include <string>
#include <vector>

#include "foundation/rcptr.h"
#include "model3d/L3DObjectData.h"
#include "render3d/maths/LVec.h"

namespace vor::test {

struct ModelPiece {
    std::string name;  // compared with the map's group names
    std::vector<std::array<LVec, 3>> triangles;
};

mirel::rcptr<L3DObjectData> liftModel(const std::vector<ModelPiece>& pieces);

// A flat square platform facing up, `size` units wide around the origin, as two triangles.
ModelPiece platformPiece(float size, const std::string& name = "");

}  // namespace vor::test
