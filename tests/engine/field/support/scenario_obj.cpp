/*
 * Converts the loaded collision layers and the walked paths into OBJ objects for writeObj: one
 * object each for land, wall and ceiling, holding the occupied slots' triangles, then one object
 * per path made of thin triangles. dumpForReview writes the resulting text only when the
 * environment variable names a folder.
 */
#include "tests/engine/field/support/scenario_obj.h"

#include <cstdlib>
#include <fstream>

#include "tools/writers/obj_writer.h"

namespace vor::test {

namespace {

// Converts the fixed-point point to floats in world units, the form the OBJ writer takes.
std::array<float, 3> units(const FixedVec3& p) {
    const LVec v = p.toFloat();
    return {v.x, v.y, v.z};
}

}  // namespace

std::string scenarioObj(const MapCollision& collision, const std::vector<WalkedPath>& paths) {
    static const char* const kLayerNames[3] = {"land", "wall", "ceiling"};
    std::vector<tools::writers::ObjObject> objects;
    for (int layer = 0; layer < 3; ++layer) {
        tools::writers::ObjObject object{kLayerNames[layer], {}};
        const TriangleLayer& l = collision.layers[layer];
        // Stops at the used count and skips free slots inside it.
        for (uint32_t i = 0; i < l.count; ++i) {
            const CollTriangle& t = l.slots[i];
            if (t.layer == LayerNone) continue;
            object.triangles.push_back({units(t.a), units(t.b), units(t.c)});
        }
        objects.push_back(std::move(object));
    }
    for (const WalkedPath& path : paths) {
        std::string name = path.name;
        // Spaces become underscores so the path name stays a single word as an OBJ object name.
        for (char& c : name)
            if (c == ' ') c = '_';
        tools::writers::ObjObject object{name, {}};
        // One triangle per segment, from a to b and back through b raised 0.1 units, so that a
        // path of n points gives n - 1 triangles, and a path of one point gives an empty object.
        for (size_t i = 0; i + 1 < path.points.size(); ++i) {
            std::array<float, 3> a = units(path.points[i]), b = units(path.points[i + 1]);
            std::array<float, 3> raised = b;
            raised[1] += 0.1f;
            object.triangles.push_back({a, b, raised});
        }
        objects.push_back(std::move(object));
    }
    return tools::writers::writeObj(objects);
}

void dumpForReview(const MapCollision& collision, const std::string& name,
                   const std::vector<WalkedPath>& paths) {
    // Without the variable it returns before building any text.
    const char* folder = std::getenv("TESSERA_FIELD_OBJ_DIR");
    if (!folder) return;
    // The temporary stream is closed at the end of the statement; a file that cannot be opened is
    // skipped without any report.
    std::ofstream(std::string(folder) + "/" + name + ".obj") << scenarioObj(collision, paths);
}

}  // namespace vor::test
