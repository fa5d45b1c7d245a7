#pragma once
// The world that systemResetMap builds and replaces as a whole: the directory of its map and
// of its objects, the layout it was built for and the map made from it. Its objects and bullets
// join it with their own records.
#include <memory>

#include "engine/field/map.h"

namespace vor {

struct World {
    const char16_t* mapDirectory;     // base directory + "map/" + map name + "/"
    const char16_t* objectDirectory;  // base directory + "object/"
    const char16_t* layoutName;
    std::unique_ptr<Map> map;
};

}  // namespace vor
