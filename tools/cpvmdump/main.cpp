// cpvmdump FILE.cpvm [OUT.obj]: loads a map collision file as the field engine does and prints
// its tables (events, groups, every triangle of the three layers, bounds, indexes); with a
// second argument, writes the three layers as the objects "land", "wall" and "ceiling" of an
// OBJ file for a look in a 3D viewer. Exit status 0 on success; 1 when the file is refused
// (the report on standard error); 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/field/collision/map_collision.h"
#include "engine/field/collision/object_index.h"
#include "engine/script/script_vm.h"
#include "framework/core/core.h"
#include "framework/core/report.h"
#include "framework/core/wide_string.h"
#include "framework/file/file.h"
#include "framework/spatial/spatial.h"
#include "tools/writers/obj_writer.h"

namespace {

// Measures first with a null buffer, sizes the string one longer for the terminator that the
// second call writes, then drops that terminator so the length matches the text.
std::string utf8(const char16_t* text) {
    std::string out(pelStrToUtf8(nullptr, 0, nullptr, text) + 1, '\0');
    pelStrToUtf8(out.data(), out.size(), nullptr, text);
    out.pop_back();
    return out;
}

// Positions are fixed point with 1024 to a unit, so 2048 prints as 2 and 512 as 0.5.
float units(int32_t fixed) { return static_cast<float>(fixed) / 1024.0f; }

void printVec(const kel::FixedVec3& v) {
    std::printf("(%g %g %g)", units(v.x), units(v.y), units(v.z));
}

void printEvents(const vor::MapCollision& map) {
    std::printf("events: %zu\n", map.events.size());
    for (size_t i = 0; i < map.events.size(); ++i) {
        const ScriptObject& table = map.events[i].value;
        std::printf("  event %zu: no %d type %d options [", i, table.getInt(u"no"),
                    table.getInt(u"type"));
        // Each event's options are a list of strings, printed quoted in list order.
        const ScriptObject options = table.getSlot(u"options");
        for (int32_t k = 0; k < options.size(); ++k)
            std::printf("%s\"%s\"", k ? " " : "", utf8(options.getStringAt(k)).c_str());
        std::printf("]\n");
    }
}

void printGroups(const vor::MapCollision& map) {
    std::printf("groups: %zu\n", map.groups.size());
    for (size_t i = 0; i < map.groups.size(); ++i) {
        const vor::MapGroup& group = map.groups[i];
        std::printf("  group %zu: \"%s\" flags 0x%08X events [", i, utf8(group.name).c_str(),
                    group.flags);
        for (uint32_t k = 0; k < group.eventCount; ++k)
            std::printf("%s%td", k ? " " : "", group.events[k] - map.events.data());
        std::printf("]\n");
    }
}

// l must be 0, 1 or 2: it indexes both the names below and map.layers.
void printLayer(const vor::MapCollision& map, int l) {
    static const char* const names[] = {"land", "wall", "ceiling"};
    const vor::TriangleLayer& layer = map.layers[l];
    std::printf("%s: %u triangles, %u slots\n", names[l], layer.count, layer.capacity);
    // Neighbour and fan pointers refer to slots of this same layer; a null pointer prints as -1.
    const auto indexOf = [&](const vor::CollTriangle* t) -> long {
        return t ? static_cast<long>(t - layer.slots.get()) : -1;
    };
    for (uint32_t i = 0; i < layer.count; ++i) {
        const vor::CollTriangle& t = layer.slots[i];
        std::printf("  %u: ", i);
        printVec(t.a);
        printVec(t.b);
        printVec(t.c);
        std::printf(" attribute %u kind %u neighbours [%ld %ld %ld] fans", t.attribute,
                    t.kindBits(), indexOf(t.neighbours[0]), indexOf(t.neighbours[1]),
                    indexOf(t.neighbours[2]));
        for (const auto& fan : t.fans) {
            std::printf(" [");
            // Each fan is a null-terminated list of triangle pointers.
            for (const vor::CollTriangle* const* f = fan; *f; ++f)
                std::printf("%s%ld", f == fan ? "" : " ", indexOf(*f));
            std::printf("]");
        }
        // A triangle without a group prints -1; otherwise its group's index in map.groups.
        std::printf(" land group %d group %td\n", t.landGroup,
                    t.group ? t.group - map.groups.data() : -1);
    }
}

// Uses the float corners af, bf and cf rather than the fixed-point a, b and c printed by
// printLayer, so no scaling is needed.
tools::writers::ObjObject objectOf(const vor::TriangleLayer& layer, const char* name) {
    tools::writers::ObjObject object{name, {}};
    for (uint32_t i = 0; i < layer.count; ++i) {
        const vor::CollTriangle& t = layer.slots[i];
        object.triangles.push_back(
            {{{t.af.x, t.af.y, t.af.z}, {t.bf.x, t.bf.y, t.bf.z}, {t.cf.x, t.cf.y, t.cf.z}}});
    }
    return object;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: cpvmdump FILE.cpvm [OUT.obj]\n");
        return 2;
    }
    const std::string path = argv[1];
    // For "maps/town.cpvm" the directory is "maps/" (the slash kept) and the layout is "town"; a
    // bare "town.cpvm" gives an empty directory.
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string layout = slash == std::string::npos ? path : path.substr(slash + 1);
    if (layout.size() < 5 || layout.compare(layout.size() - 5, 5, ".cpvm") != 0) {
        std::fprintf(stderr, "cpvmdump: the file name must end in \".cpvm\"\n");
        return 2;
    }
    layout.resize(layout.size() - 5);

    pelSpatialRegisterModule();
    pelFileRegisterModule();
    pelInitialize();
    // Every report goes to standard error; an error-level report ends the process with status 1
    // through the exit hook, which gives the refused-file exit status.
    pelReportSetSink(
        [](int32_t, const char16_t* text) { std::fprintf(stderr, "%s\n", utf8(text).c_str()); });
    pelReportSetExitHook([](int32_t level) {
        if (level == PEL_REPORT_ERROR) std::exit(1);
    });
    // A UTF-16 text never has more code units than its UTF-8 form has bytes, so the byte count
    // plus one for the terminator is always enough room.
    std::u16string wideDirectory(directory.size() + 1, u'\0');
    pelStrFromUtf8(wideDirectory.data(), wideDirectory.size(), nullptr, directory.c_str());
    std::u16string wideLayout(layout.size() + 1, u'\0');
    pelStrFromUtf8(wideLayout.data(), wideLayout.size(), nullptr, layout.c_str());

    ScriptVM vm;
    vor::ObjectIndex objects;
    vor::MapCollision map;
    // If the load is refused, the error report ends the process inside this call, so the printing
    // below only runs for a loaded map.
    map.loadData(wideDirectory.c_str(), wideLayout.c_str(), vm.vm(), objects);
    printEvents(map);
    printGroups(map);
    for (int l = 0; l < 3; ++l) printLayer(map, l);
    std::printf("land groups: %u\nbounds: ", map.landGroupCount);
    printVec(map.mesh.boundsMinimum());
    printVec(map.mesh.boundsMaximum());
    // Indexed by objects.kind(): 0 quadtree, 1 octree, 2 none.
    static const char* const objectKinds[] = {"quadtree", "octree", "none"};
    std::printf("\nmesh index: %s\nobject index: %s\n", map.mesh.isOctree() ? "octree" : "quadtree",
                objectKinds[objects.kind()]);

    if (argc == 3) {
        // The stream is checked after the write, so a file that cannot be opened and a failed
        // write both give status 1.
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << tools::writers::writeObj({objectOf(map.layers[0], "land"),
                                         objectOf(map.layers[1], "wall"),
                                         objectOf(map.layers[2], "ceiling")});
        if (!out) {
            std::fprintf(stderr, "cpvmdump: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    map.release();
    objects.destroyObjectIndex();
    return 0;
}
