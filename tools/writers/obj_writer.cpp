/*
 * Builds OBJ text line by line, with one line per object, corner and face.
 */
#include "tools/writers/obj_writer.h"

#include <cstdio>

namespace tools::writers {

std::string writeObj(const std::vector<ObjObject>& objects) {
    std::string out;
    char line[128];
    // Counts the vertices written so far. Faces are 1-based and corners are never shared, so the
    // second triangle refers to 4 5 6.
    size_t vertices = 0;
    for (const ObjObject& object : objects) {
        out += "o " + object.name + "\n";
        for (const auto& triangle : object.triangles) {
            for (const auto& v : triangle) {
                std::snprintf(line, sizeof line, "v %.6g %.6g %.6g\n", v[0], v[1], v[2]);
                out += line;
            }
            std::snprintf(line, sizeof line, "f %zu %zu %zu\n", vertices + 1, vertices + 2,
                          vertices + 3);
            out += line;
            vertices += 3;
        }
    }
    return out;
}

}  // namespace tools::writers
