#pragma once
// The world that systemResetMap builds and replaces as a whole: the directory of its map and
// of its objects, the layout it was built for, the map made from it, its objects and bullets.
#include <memory>

#include "engine/field/bullet_manager.h"
#include "engine/field/map.h"
#include "engine/field/object_manager.h"

namespace vor {

struct World {
    const char16_t* mapDirectory;     // base directory + "map/" + map name + "/"
    const char16_t* objectDirectory;  // base directory + "object/"
    const char16_t* layoutName;
    std::unique_ptr<Map> map;
    // Declared after the map: the objects leave the map's triangles before the map goes.
    std::unique_ptr<ObjectManager> objects;
    // Torn down in its own order by the engine: every bullet removed, the objects cleared,
    // then the bullets destroyed before the objects and the map.
    std::unique_ptr<BulletManager> bullets;
};

}  // namespace vor
