#pragma once
// Wavefront OBJ text for reviews in a 3D viewer: named objects made of triangles.
#include <array>
#include <string>
#include <vector>

namespace tools::writers {

struct ObjObject {
    std::string name;
    std::vector<std::array<std::array<float, 3>, 3>> triangles;  // corners in order
};

// One "o" line per object, its corners as "v" lines and its triangles as "f" lines; the
// numbering of vertices runs on over the whole file, as the format wants.
std::string writeObj(const std::vector<ObjObject>& objects);

}  // namespace tools::writers
