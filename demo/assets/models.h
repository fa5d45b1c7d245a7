#pragma once
// The duel's models, as model files ("dgo") ready to pack.
#include <cstdint>
#include <string>

namespace demo {

// duel/stage/arena/main.dgo: the arena floor, 16 x 16 units of light and dark tiles 4 units
// wide around the origin at height 0, on a dark ground inside a box of evening sky, with its
// looping animation "start".
std::string arenaModel();

}  // namespace demo
