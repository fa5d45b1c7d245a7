#pragma once
// The world that systemResetMap builds and replaces as a whole: the directory of its map and
// of its objects and the layout it was built for. The map, its objects and bullets join it
// with their own records.
namespace vor {

struct World {
    const char16_t* mapDirectory;     // base directory + "map/" + map name + "/"
    const char16_t* objectDirectory;  // base directory + "object/"
    const char16_t* layoutName;
};

}  // namespace vor
