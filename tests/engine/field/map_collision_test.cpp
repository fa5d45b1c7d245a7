// The collision-file loader against files the writer made from the same format description.
#include "engine/field/collision/map_collision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "tests/engine/field/field_test.h"
#include "tests/engine/field/floor_file.h"
#include "tests/engine/field/support/units.h"
#include "tools/writers/cpvm_mesh_builder.h"

namespace vor {
namespace {

using tessera::test::FatalReport;
using test::kUnit;
using tools::writers::CpvmEvent;
using tools::writers::CpvmFile;
using tools::writers::CpvmGroup;
using tools::writers::CpvmLand;
using tools::writers::CpvmMeshBuilder;
using tools::writers::CpvmTriangle;
using tools::writers::CpvmVec;

using tessera::test::floorFile;

// Where a loaded triangle points, as an index into its layer (-1 for none).
int32_t indexOf(const TriangleLayer& layer, const CollTriangle* t) {
    // The pointer's distance from the start of the layer's slot array is its index, so a pointer
    // to slots[1] gives 1. A null pointer gives -1, which is how the file marks a missing
    // neighbour.
    return t ? static_cast<int32_t>(t - layer.slots.get()) : -1;
}

// Each coordinate must match exactly, with no tolerance, because the loader is expected to carry
// the file's values through unchanged.
bool sameVec(const FixedVec3& a, const CpvmVec& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Every table of the loaded map against the file it came from.
void expectLoadedAs(const MapCollision& map, const CpvmFile& file) {
    // The assertion ends the test on a count mismatch, so the indexed loop below never reads past
    // either vector.
    ASSERT_EQ(map.events.size(), file.events.size());
    for (size_t i = 0; i < file.events.size(); ++i) {
        const ScriptObject& table = map.events[i].value;
        // Every event loads with flags 0; the event tests elsewhere show that disabling an event
        // sets its flags to 1.
        EXPECT_EQ(map.events[i].flags, 0u);
        EXPECT_EQ(table.getInt(u"no"), file.events[i].no);
        EXPECT_EQ(table.getInt(u"type"), file.events[i].type);
        // Options always become a script array, even when the file lists none, so both the type
        // and the size are checked before the strings are read.
        const ScriptObject options = table.getSlot(u"options");
        ASSERT_EQ(options.getType(), OT_ARRAY);
        ASSERT_EQ(options.size(), static_cast<int32_t>(file.events[i].options.size()));
        for (size_t k = 0; k < file.events[i].options.size(); ++k)
            EXPECT_EQ(std::u16string(options.getStringAt(static_cast<int32_t>(k))),
                      file.events[i].options[k]);
    }
    ASSERT_EQ(map.groups.size(), file.groups.size());
    for (size_t i = 0; i < file.groups.size(); ++i) {
        const MapGroup& group = map.groups[i];
        EXPECT_EQ(group.flags, file.groups[i].flags);
        ASSERT_EQ(group.eventCount, file.groups[i].events.size());
        // Each group's event pointers are turned back into file indices by subtracting the start
        // of the map's event table.
        for (uint32_t k = 0; k < group.eventCount; ++k)
            EXPECT_EQ(group.events[k] - map.events.data(), file.groups[i].events[k]);
    }
    // Tracks one above the greatest land group the file gives, so that it can be compared with the
    // map's land-group count at the end.
    uint32_t landGroups = 0;
    // The file and the map list their three layers in the same order, so index l names the same
    // layer on both sides.
    for (int l = 0; l < 3; ++l) {
        const TriangleLayer& layer = map.layers[l];
        const std::vector<CpvmTriangle>& want = file.layers[l];
        ASSERT_EQ(layer.count, want.size());
        // Every layer gets 200 spare slots beyond its triangles: the two-triangle floor gets 202,
        // and an empty wall layer gets 200.
        ASSERT_EQ(layer.capacity, want.size() + 200);
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(l) + " triangle " + std::to_string(i));
            const CollTriangle& t = layer.slots[i];
            EXPECT_EQ(t.layer, l);
            EXPECT_TRUE(sameVec(t.a, want[i].a) && sameVec(t.b, want[i].b) &&
                        sameVec(t.c, want[i].c));
            EXPECT_EQ(t.attribute, want[i].attribute);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(indexOf(layer, t.neighbours[k]), want[i].neighbours[k]);
                std::vector<int32_t> fan;
                // Each fan is a null-terminated array of triangle pointers, so the walk stops at
                // the first null.
                for (const CollTriangle* const* f = t.fans[k]; *f; ++f)
                    fan.push_back(indexOf(layer, *f));
                EXPECT_EQ(fan, want[i].fans[k]);
            }
            // The file stores land groups as unsigned values, so 0xFFFFFFFF has to load as -1.
            EXPECT_EQ(t.landGroup, static_cast<int32_t>(want[i].landGroup));
            // For 0xFFFFFFFF, adding 1 wraps to 0, so a triangle with no land group never raises
            // the count.
            if (want[i].landGroup + 1 > landGroups) landGroups = want[i].landGroup + 1;
            // When the file has no groups, every triangle must load with a null group, whatever
            // group index it gives; otherwise the pointer must land at that index in the group
            // table.
            EXPECT_EQ(t.group ? t.group - map.groups.data() : -1,
                      file.groups.empty() ? -1 : int64_t{want[i].group});
            EXPECT_EQ(t.state, 1u);  // in the mesh index
        }
        // Slots between count and capacity must be left blank: no layer, no land group, no kind
        // bits, no links and no group.
        for (uint32_t i = layer.count; i < layer.capacity; ++i) {
            const CollTriangle& spare = layer.slots[i];
            EXPECT_EQ(spare.layer, LayerNone);
            EXPECT_EQ(spare.landGroup, -1);
            EXPECT_EQ(spare.kindBits(), 0u);
            EXPECT_EQ(spare.neighbours[0], nullptr);
            EXPECT_EQ(spare.fans[0][0], nullptr);
            EXPECT_EQ(spare.group, nullptr);
        }
    }
    EXPECT_EQ(map.landGroupCount, landGroups);
    // The mesh bounds must equal the bounds the writer recorded in the file.
    EXPECT_TRUE(sameVec(map.mesh.boundsMinimum(), file.boundsMinimum));
    EXPECT_TRUE(sameVec(map.mesh.boundsMaximum(), file.boundsMaximum));
}

using MapCollisionTest = test::MapTest;

TEST_F(MapCollisionTest, TheTwoTriangleFloorLoadsWithItsAdjacency) {
    const CpvmFile file = floorFile();
    // The builder derives the adjacency the format describes for this floor.
    const auto& land = file.layers[CpvmLand];
    // Edge 2 of triangle 0 and edge 0 of triangle 1 are the shared diagonal; every other edge is
    // on the floor's outline, so it has no neighbour.
    EXPECT_EQ(land[0].neighbours, (std::array<int32_t, 3>{-1, -1, 1}));
    EXPECT_EQ(land[1].neighbours, (std::array<int32_t, 3>{0, -1, -1}));
    using Fans = std::array<std::vector<int32_t>, 3>;
    // Each triangle appears in two of the other triangle's fans and is absent from the third.
    EXPECT_EQ(land[0].fans, (Fans{{{1}, {}, {1}}}));
    EXPECT_EQ(land[1].fans, (Fans{{{0}, {0}, {}}}));
    EXPECT_EQ(land[0].attribute, 0u);

    load(file);
    expectLoadedAs(*map_, file);
    const CollTriangle& t = map_->layers[LayerLand].slots[0];
    // A flat floor has an upward unit normal.
    EXPECT_EQ(t.normal.x, 0.0f);
    EXPECT_EQ(t.normal.y, 1.0f);
    EXPECT_EQ(t.normal.z, 0.0f);
    EXPECT_EQ(t.kindBits(), KindLand | KindBullet);
    // The wall and ceiling layers are empty in this file but still get the 200 spare slots.
    EXPECT_EQ(map_->layers[LayerWall].capacity, 200u);
    EXPECT_EQ(map_->layers[LayerCeiling].capacity, 200u);
    EXPECT_EQ(map_->landGroupCount, 1u);
    // A clean load must leave no reports behind.
    EXPECT_TRUE(reportTexts().empty());
}

TEST_F(MapCollisionTest, EventsAndGroupsBecomeTablesAndFoldedNames) {
    CpvmFile file = floorFile();
    // The second option is 1023 units long, the longest that loads; 1024 is refused below.
    file.events = {{7, -2, {}}, {1, 2, {u"a=1", std::u16string(1023, u'\u3042')}}};
    // The names test case folding: ASCII capitals, fullwidth capitals and a 32-unit name, the
    // longest allowed. The flags, including bit 31, must pass through unchanged.
    file.groups = {{u"Door_A", 1, {1, 0}},
                   {u"door_a", 2, {}},
                   {u"\uFF21\uFF42\uFF43Z", 0x80000000u, {1}},
                   {std::u16string(32, u'Q'), 0, {}}};
    // This points triangle 1 at the last group, so the group pointer is checked for an index other
    // than 0.
    file.layers[CpvmLand][1].group = 3;
    load(file);
    expectLoadedAs(*map_, file);
    // "Door_A" and "door_a" fold to the same name, but they stay two separate groups.
    EXPECT_EQ(std::u16string(map_->groups[0].name), u"door_a");
    EXPECT_EQ(std::u16string(map_->groups[1].name), u"door_a");
    EXPECT_EQ(std::u16string(map_->groups[2].name), u"\uFF41\uFF42\uFF43z");
    EXPECT_EQ(std::u16string(map_->groups[3].name), std::u16string(32, u'q'));
    EXPECT_EQ(map_->events[0].value.getSlot(u"options").size(), 0);
}

TEST_F(MapCollisionTest, LandGroupCountIsOneAboveTheGreatestAndIgnoresNone) {
    // Worked cases: both none gives 0; 3 and none gives 4; 0 and 5 gives 6; 2 and 1 gives 3.
    struct Case {
        uint32_t first, second;
        uint32_t count;
    } cases[] = {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {3, 0xFFFFFFFF, 4}, {0, 5, 6}, {2, 1, 3}};
    for (const Case& c : cases) {
        CpvmFile file = floorFile();
        file.layers[CpvmLand][0].landGroup = c.first;
        file.layers[CpvmLand][1].landGroup = c.second;
        load(file);
        EXPECT_EQ(map_->landGroupCount, c.count) << c.first << " " << c.second;
    }
}

// The cases show that mesh kind 1 gives an octree of 7 levels, and any other kind a quadtree of
// 10. Object kind 0 gives a quadtree of 10 levels, 1 an octree of 7, and anything else no index
// with 0 levels. The level counts in the file make no difference.
TEST_F(MapCollisionTest, TreeLevelsFollowTheKindWhateverTheFileSays) {
    struct Case {
        uint32_t meshKind, meshLevels, objectKind, objectLevels;
        bool meshOctree;
        int32_t objectIndex;
        uint32_t meshTreeLevels, objectTreeLevels;
    } cases[] = {
        {0, 0, 0, 0, false, ObjectIndex::Quadtree, 10, 10},
        {0, 99, 1, 3, false, ObjectIndex::Octree, 10, 7},
        {1, 2, 1, 99, true, ObjectIndex::Octree, 7, 7},
        {5, 4, 2, 10, false, ObjectIndex::None, 10, 0},
        {1, 7, 9, 10, true, ObjectIndex::None, 7, 0},
    };
    for (const Case& c : cases) {
        CpvmFile file = floorFile();
        file.meshIndexKind = c.meshKind;
        file.meshIndexLevels = c.meshLevels;
        file.objectIndexKind = c.objectKind;
        file.objectIndexLevels = c.objectLevels;
        load(file);
        // The trace combines both kinds, so mesh kind 5 with object kind 2 shows as 502.
        SCOPED_TRACE(c.meshKind * 100 + c.objectKind);
        EXPECT_EQ(map_->mesh.isOctree(), c.meshOctree);
        EXPECT_EQ(map_->mesh.levels(), c.meshTreeLevels);
        EXPECT_EQ(objects_->kind(), c.objectIndex);
        EXPECT_EQ(objects_->levels(), c.objectTreeLevels);
        EXPECT_EQ(objects_->boundsMaximum(), (FixedVec3{10 * kUnit, 10 * kUnit, 10 * kUnit}));
    }
}

// Every way the file can be refused, each leaving an empty map behind.
TEST_F(MapCollisionTest, RefusedFilesAreFatalWithTheirReport) {
    // The reports are compared exactly, so these strings must match the loader's text character
    // for character.
    const std::u16string tooLong = u"Error: [File::readString2] 文字列が長すぎます。";
    const std::u16string format = u"Error: [vor::Map::loadData] Format error";
    struct Case {
        const char* what;
        std::function<void(CpvmFile&)> change;
        std::u16string report;
    } cases[] = {
        {"magic", [](CpvmFile& f) { f.magic = 0x4350564E; },
         u"Error: [vor::Map::loadData] Header error"},
        {"version", [](CpvmFile& f) { f.version = 1; },
         u"Error: [vor::Map::loadData] Version error"},
        {"option of 1024",
         [](CpvmFile& f) {
             // 1024 units is one more than the longest option that loads.
             f.events = {{0, 0, {std::u16string(1024, u'x')}}};
         },
         tooLong},
        {"name of 33",
         [](CpvmFile& f) {
             // 33 units is one more than the longest group name that loads.
             f.groups = {{std::u16string(33, u'x'), 0, {}}};
         },
         tooLong},
        {"fan of 13", [](CpvmFile& f) { f.layers[0][0].fans[1].assign(13, 1); }, format},
        {"neighbour of T", [](CpvmFile& f) { f.layers[0][0].neighbours[0] = 2; }, format},
        {"neighbour of -2", [](CpvmFile& f) { f.layers[0][1].neighbours[2] = -2; }, format},
        {"fan index of T",
         [](CpvmFile& f) {
             // Index 2 is the triangle count of this two-triangle layer, so it is one past the
             // last valid index.
             f.layers[0][1].fans[2] = {0, 2};
         },
         format},
        {"fan index of -1", [](CpvmFile& f) { f.layers[0][1].fans[2] = {-1}; }, format},
        {"event index of E",
         [](CpvmFile& f) {
             // Group g names event 1 when the file holds only event 0.
             f.events = {{0, 0, {}}};
             f.groups = {{u"g", 0, {0, 1}}};
         },
         format},
        {"group index of G",
         [](CpvmFile& f) {
             f.groups = {{u"g", 0, {}}};
             // Group index 1 when the file holds only group 0.
             f.layers[0][1].group = 1;
         },
         format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good map is loaded first, so the refused load is seen to clear it rather than merely
        // fail to fill it.
        load(floorFile());  // a map to replace
        // This clears the reports from the good load, so exactly one report can be expected from
        // the refused one.
        tessera::test::ReportCapture::entries().clear();
        CpvmFile file = floorFile();
        // The event is read before most of the faults, so the emptiness check below shows that
        // partial results are dropped.
        file.events = {{0, 0, {u"kept"}}};
        c.change(file);
        EXPECT_THROW(load(file), FatalReport);
        EXPECT_EQ(reportTexts(), std::vector<std::u16string>{c.report});
        // After any refusal, the events, the land triangles and the mesh index are all gone.
        EXPECT_TRUE(map_->events.empty());
        EXPECT_EQ(map_->layers[LayerLand].count, 0u);
        EXPECT_FALSE(map_->mesh.exists());
    }
}

TEST_F(MapCollisionTest, TheLongestNamesAndOptionsLoad) {
    CpvmFile file = floorFile();
    file.events = {{0, 0, {std::u16string(1023, u'x')}}};
    file.groups = {{std::u16string(32, u'X'), 0, {0}}};
    load(file);
    EXPECT_EQ(std::u16string(map_->events[0].value.getSlot(u"options").getStringAt(0)),
              std::u16string(1023, u'x'));
    // The 32-unit name loads and is folded to lower case.
    EXPECT_EQ(std::u16string(map_->groups[0].name), std::u16string(32, u'x'));
}

// A file cut short inside each field: the report names the read that ran short.
TEST_F(MapCollisionTest, ShortReadsAreReportedUnderTheFieldsRead) {
    CpvmFile file;
    file.events = {{1, 2, {u"ab"}}};
    file.groups = {{u"g", 0, {0}}};
    // A single land triangle whose fan 0 lists the triangle itself.
    CpvmTriangle t;
    t.c = {kUnit, 0, 0};
    t.b = {0, 0, kUnit};
    t.fans[0] = {0};
    file.layers[CpvmLand] = {t};
    const std::string bytes = tools::writers::writeCpvm(file);
    // The byte count pins the layout, so the offsets in the table below stay true.
    ASSERT_EQ(bytes.size(), 182u);
    const char* u32 = "File::readU32";
    const char* i32 = "File::readI32";
    const char* fix = "File::readFix";
    const char* units = "File::readString2";
    // Each field's byte offset is paired with the reader that reads it. The gaps between offsets
    // are the widths each read takes: the option "ab" at 44 spans 4 bytes, so the next field is at
    // 48, and the name "g" at 56 spans 2, so the next is at 58.
    const struct Field {
        size_t offset;
        const char* tag;
    } fields[] = {
        {0, u32},   {4, u32},   {8, u32},    {12, u32},  {16, u32},  {20, u32},
        {24, u32},  {28, i32},  {32, i32},   {36, u32},  {40, u32},  {44, units},
        {48, u32},  {52, u32},  {56, units}, {58, u32},  {62, u32},  {66, u32},
        {70, u32},  {74, fix},  {86, fix},   {98, fix},  {110, fix}, {114, u32},
        {118, u32}, {122, u32}, {126, u32},  {130, u32}, {134, u32}, {138, u32},
        {142, u32}, {146, u32}, {150, u32},  {154, u32}, {158, fix}, {170, fix},
    };
    for (const Field& field : fields) {
        // Cutting at the field's start, and again one byte into it, must both fail in that field's
        // reader.
        for (size_t cut : {field.offset, field.offset + 1}) {
            SCOPED_TRACE(cut);
            tessera::test::ReportCapture::entries().clear();
            EXPECT_THROW(loadBytes(bytes.substr(0, cut)), FatalReport);
            EXPECT_EQ(
                reportTexts(),
                std::vector<std::u16string>{
                    u"Error: [" + std::u16string(field.tag, field.tag + std::strlen(field.tag)) +
                    u"] ファイル操作でエラーが発生しました。"});
            EXPECT_TRUE(map_->events.empty());
        }
    }
    // The uncut bytes must load into exactly the file that was written.
    loadBytes(bytes);
    expectLoadedAs(*map_, file);
}

// When the report's exit hook returns, the load still stops at the first failure.
TEST_F(MapCollisionTest, AReturningExitHookStillStopsTheLoad) {
    capture_.reset();
    // With this capture, a fatal report returns instead of throwing, so the loader itself must
    // stop after the first failure.
    capture_.emplace(tessera::test::ReportCapture::Fatal::Return);
    CpvmFile file = floorFile();
    file.events.assign(3, CpvmEvent{0, 0, {u"x"}});
    std::string bytes = tools::writers::writeCpvm(file);
    bytes[27] = '\xFF';  // an event count beyond the file
    // No exception is expected here, because the hook returns.
    loadBytes(bytes);
    // A single report shows that nothing was read after the first failure.
    EXPECT_EQ(reportTexts().size(), 1u);
    EXPECT_TRUE(map_->events.empty());
    EXPECT_FALSE(map_->mesh.exists());

    tessera::test::ReportCapture::entries().clear();
    // A fan of 20 entries is past the 12-entry limit seen in the refused-file cases.
    file.layers[0][0].fans[0].assign(20, 1);
    load(file);
    EXPECT_EQ(reportTexts(),
              std::vector<std::u16string>{u"Error: [vor::Map::loadData] Format error"});
    EXPECT_EQ(map_->layers[LayerLand].count, 0u);
}

TEST_F(MapCollisionTest, AMissingFileIsFatal) {
    // The report shows the path is built as the folder, then the name, then ".cpvm".
    EXPECT_THROW(map_->loadData(u"/nonexistent/map/", u"test", vm_->vm(), *objects_), FatalReport);
    ASSERT_EQ(reportTexts().size(), 1u);
    EXPECT_EQ(reportTexts()[0],
              u"Error: [File::create] \"/nonexistent/map/test.cpvm\"を開けません。");
}

// A seeded mesh of land, walls and ceilings with groups and events.
CpvmFile randomFile(std::mt19937& random) {
    // uniform_int_distribution includes both ends, so pick(0, 4) can return 0 or 4.
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    CpvmFile file;
    for (int i = pick(0, 4); i > 0; --i) {
        CpvmEvent event{pick(-5, 5), pick(0, 9), {}};
        for (int k = pick(0, 3); k > 0; --k)
            event.options.push_back(std::u16string(pick(0, 9), u'a' + k));
        file.events.push_back(event);
    }
    for (int i = pick(0, 3); i > 0; --i) {
        CpvmGroup group{u"group" + std::u16string(1, u'0' + i), uint32_t(pick(0, 3)), {}};
        // Event indices are drawn only when events exist, and always within the event table.
        for (int k = file.events.empty() ? 0 : pick(0, 3); k > 0; --k)
            group.events.push_back(uint32_t(pick(0, int(file.events.size()) - 1)));
        file.groups.push_back(group);
    }
    // With no groups the top index is 0, so triangles still name group 0; expectLoadedAs then
    // expects a null group.
    const int groupTop = file.groups.empty() ? 0 : int(file.groups.size()) - 1;
    CpvmMeshBuilder mesh;
    const int columns = pick(1, 6), rows = pick(1, 6);
    std::vector<int32_t> heights;
    // A grid of columns × rows cells needs (columns + 1) × (rows + 1) corner heights.
    for (int i = 0; i < (columns + 1) * (rows + 1); ++i) heights.push_back(pick(-2048, 2048));
    mesh.addHeightGrid({-4 * kUnit, 0, -4 * kUnit}, columns, rows, 2 * kUnit, heights,
                       uint32_t(pick(-1, 3)), uint32_t(pick(0, groupTop)));
    for (int i = pick(0, 4); i > 0; --i) {
        const int32_t x = pick(-8, 8) * kUnit;
        // Walls are vertical quads lying in the plane of their x coordinate.
        mesh.addQuad(tools::writers::CpvmWall, {x, 0, 0}, {x, 4 * kUnit, 0},
                     {x, 4 * kUnit, 3 * kUnit}, {x, 0, 3 * kUnit}, uint32_t(pick(-1, 3)),
                     uint32_t(pick(0, groupTop)));
    }
    if (pick(0, 1)) {
        mesh.addQuad(tools::writers::CpvmCeiling, {0, 6 * kUnit, 0}, {2 * kUnit, 6 * kUnit, 0},
                     {2 * kUnit, 6 * kUnit, 2 * kUnit}, {0, 6 * kUnit, 2 * kUnit});
    }
    // The builder fills in the layers, the adjacency and the bounds that expectLoadedAs compares.
    mesh.build(file, kUnit);
    file.meshIndexKind = uint32_t(pick(0, 1));
    file.objectIndexKind = uint32_t(pick(0, 1));
    return file;
}

TEST_F(MapCollisionTest, WriterAndLoaderAgreeOverSeededMeshesAndReloadsAreEqual) {
    // The fixed seed makes all 40 rounds the same on every run.
    std::mt19937 random(58);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const CpvmFile file = randomFile(random);
        load(file);
        expectLoadedAs(*map_, file);
        // Loading again into the same map must replace its tables, not add to them.
        load(file);
        expectLoadedAs(*map_, file);
    }
    EXPECT_TRUE(reportTexts().empty());
}

}  // namespace
}  // namespace vor
