#pragma once
// The adjacency of a loaded mesh checked for symmetry: each edge neighbour names the triangle
// back, each fan entry has the triangle in one of its fans, fans hold at most 12 distinct
// entries of the same layer and no free slot is anyone's neighbour.
#include <string>
#include <vector>

#include "engine/field/collision/map_collision.h"

namespace vor::test {

// One text per fault found; empty for a sound mesh.
std::vector<std::string> meshFaults(const MapCollision& collision);

}  // namespace vor::test
