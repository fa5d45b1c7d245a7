#pragma once
// The yard's collision file ("cpvm"), built from the same layout as its drawn model.
#include <string>

namespace demo {

// yard/map/yard/ground.cpvm: the floor (land group 0, the puddle's cells land group 1 in the
// map group "water" whose one event has the option "water"; every other triangle is in the
// group "ground"), the walls, the ramp (land group 2) with walls at its sides, the shelter's
// ceiling and the well with its bottom and sides.
std::string yardCollision();

}  // namespace demo
