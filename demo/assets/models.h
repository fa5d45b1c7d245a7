#pragma once
// The duel's models, as model files ("dgo") ready to pack.
#include <cstdint>
#include <string>

namespace demo {

// duel/stage/arena/main.dgo: the arena floor, 16 x 16 units of light and dark tiles 4 units
// wide around the origin at height 0, on a dark ground inside a box of evening sky, with its
// looping animation "start".
std::string arenaModel();
// duel/pl/fighter/body.dgo: a fighter of boxes facing +z, with a movement cylinder (collision
// type 0), body spheres (type 3) and a fist (type 4) that its animation "attack" switches on
// from frame 5 to 13; animations "default", "attack" and "hit".
std::string fighterModel();
// duel/pl/fighter/shot.dgo: a small glowing block with one attack sphere (type 4) and the
// animations "normal" and "hit".
std::string shotModel();

}  // namespace demo
