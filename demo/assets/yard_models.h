#pragma once
// The yard's models, as model files ("dgo") ready to pack.
#include <string>

namespace demo {

// yard/map/yard/ground.dgo: the yard as drawn (its layer 0), inside a box of sky, with its
// looping animation "start".
std::string yardGroundModel();
// yard/object/hero/body.dgo: the hero, a figure of boxes facing +z with a movement cylinder
// (collision type 0) and the spheres of its receiver 0 (type 3); animation "default".
std::string heroModel();
// yard/object/target/body.dgo: a target board on a post facing -z, with a movement cylinder
// and the spheres of its receiver 0; animations "default" and "hit".
std::string targetModel();
// yard/object/lift/body.dgo: the lift as drawn, a block of the well's size whose top lies at
// its origin; animation "default".
std::string liftModel();
// yard/object/lift/liftcoll.dgo: the lift's collision part, its top as a flat square facing up.
std::string liftCollisionModel();

}  // namespace demo
