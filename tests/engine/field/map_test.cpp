// The field map over writer-made collision files: events and the group cache, decals and their
// ageing, the stamp cursor, showing and hiding.
#include "engine/field/map.h"

#include <gtest/gtest.h>

#include "tests/engine/field/field_fixture.h"
#include "tests/engine/field/floor_file.h"
#include "tests/engine/field/support/lift_model.h"
#include "tools/writers/cpvm_writer.h"

namespace tessera::test {
namespace {

using tools::writers::CpvmFile;

// The 20 x 20 floor around the origin, both triangles in group 0 with events 0 and 1; event 2
// belongs to no group.
CpvmFile roomFile() {
    // The floor in roomFile keeps event 2 outside every group, so it can be reached by index but
    // is never found through a triangle.
    CpvmFile file = floorFile();
    file.events = {{10, 1, {u"a"}}, {11, 2, {}}, {12, 3, {}}};
    file.groups = {{u"door", 0, {0, 1}}};
    return file;
}

class MapTest : public FieldTest {
protected:
    // The collision file is written before setup, because setup loads it from that path.
    std::unique_ptr<vor::Map> makeMap() {
        startField("trace");
        writeBesideExecutable("trace/map/room/room.cpvm", tools::writers::writeCpvm(roomFile()));
        auto map = std::make_unique<vor::Map>(*engine_, u"trace/map/room/", u"room");
        map->setup();
        return map;
    }

    // Sets the map script's global to the integer and calls the function.
    ScriptObject callWith(vor::Map& map, const char16_t* function, const char16_t* global,
                          int32_t value) {
        setGlobal(map, global, intValue(*engine_, value));
        return call(map, function);
    }
};

// A null event gives -1, so tests can compare missing events as plain numbers.
int32_t eventNo(const ScriptObject& event) { return event.isNull() ? -1 : event.getInt(u"no"); }

TEST_F(MapTest, SetupLoadsTheCollisionFileWithDefaultsAndARefreshedCache) {
    std::unique_ptr<vor::Map> map = makeMap();
    EXPECT_EQ(map->kind(), vor::BaseKind::Map);
    EXPECT_EQ(map->collision.layers[vor::LayerLand].count, 2u);
    EXPECT_EQ(map->lightPosition.z, 1.0f);
    EXPECT_EQ(map->lightColor[3], 1.0f);
    EXPECT_EQ(map->ambient[0], 1.0f);
    // The stamp counter starts at 1, not 0.
    EXPECT_EQ(map->stampCounter, 1u);
    // The file gives this group flags 0. Setup's cache refresh sets bit 31 because the group has
    // enabled events, and the triangle copies that into its own groupFlags.
    EXPECT_EQ(map->collision.groups[0].flags, 1u << 31);
    EXPECT_EQ(map->collision.layers[vor::LayerLand].slots[1].groupFlags, 1u << 31);
    EXPECT_EQ(eventNo(map->getEvent(2)), 12);
    // Index 3 is past the file's three events, so no event is returned.
    EXPECT_EQ(eventNo(map->getEvent(3)), -1);
}

// Disabling takes effect in the walk at once; the group's bit 31 only at the next refresh.
TEST_F(MapTest, MapEventsCountEnabledEventsUntilTheCacheDropsTheGroup) {
    std::unique_ptr<vor::Map> map = makeMap();
    const vor::CollTriangle* floor = &map->collision.layers[vor::LayerLand].slots[0];
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 0)), 10);
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 1)), 11);
    // The group holds two events, so n = 2 is past the end and finds none.
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 2)), -1);
    map->setEventEnable(0, false);
    // Disabling an event that is already disabled changes nothing.
    map->setEventEnable(0, false);
    // Only enabled events are counted, so with event 0 disabled, position 0 now yields event 11.
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 0)), 11);
    map->setEventEnable(1, false);
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 0)), -1);
    // With both events disabled, the walk already finds none, but bit 31 stays set until the cache
    // is refreshed.
    EXPECT_NE(floor->groupFlags & (1u << 31), 0u);
    map->updateCache();
    EXPECT_EQ(floor->groupFlags & (1u << 31), 0u);
    map->setEventEnable(1, true);
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 0)), -1);  // still cached as all disabled
    map->updateCache();
    EXPECT_EQ(eventNo(vor::getMapEvent(floor, 0)), 11);
    // A null triangle has no events.
    EXPECT_EQ(eventNo(vor::getMapEvent(nullptr, 0)), -1);
}

TEST_F(MapTest, ANinthDecalReplacesTheOldestAndNoLandMakesNone) {
    std::unique_ptr<vor::Map> map = makeMap();
    // No land lies under x = 30, so no decal is made and null comes back.
    EXPECT_EQ(map->registerDecal({30, 0, 0}, 1, 1, 0, {1, 1, 1}, 0, 100, 100), nullptr);
    EXPECT_EQ(map->decalCount(), 0u);
    for (uint32_t i = 0; i < 8; ++i) {
        ASSERT_NE(map->registerDecal({1, 0, 1}, i + 1, 1, 0, {2, 2, 2}, 0, 100, 100), nullptr);
        // Each update ages every decal, so the first decal reaches age 8.
        map->update();
    }
    // Slot 0 is the oldest (age 8); the newcomer takes it.
    const vor::CollTriangle* land =
        map->registerDecal({-5, 0, 2}, 9, 0.5f, 0, {2, 4, 8}, 0, 100, 100);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(map->decalCount(), 8u);
    const vor::MapDecal& d = map->decal(0);
    EXPECT_EQ(d.texture, 9u);
    EXPECT_EQ(d.age, 0u);
    EXPECT_EQ(d.triangle, land);
    // The inverse size is the reciprocal of the size: y = 4 gives 0.25.
    EXPECT_EQ(d.inverseSize.y, 0.25f);
    // The offset is measured from the triangle's af point.
    EXPECT_EQ(d.offset.x, -5 - land->af.x);
    EXPECT_EQ(d.offset.z, 2 - land->af.z);
    // Slot 1 still holds the second decal, which had texture 2.
    EXPECT_EQ(map->decal(1).texture, 2u);
}

TEST_F(MapTest, ADecalOf0_60_60ShowsFullAlphaFor60FramesAndGoes) {
    std::unique_ptr<vor::Map> map = makeMap();
    // With start 0, end 60 and dead 60, there is no ramp: the decal holds full alpha until it is
    // removed.
    ASSERT_NE(map->registerDecal({1, 0, 1}, 1, 1, 0, {1, 1, 1}, 0, 60, 60), nullptr);
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_EQ(map->decalCount(), 1u) << frame;
        EXPECT_EQ(vor::decalFade(map->decal(0)), 1.0f) << frame;
        map->update();
    }
    // After the 60th update, the decal is gone.
    EXPECT_EQ(map->decalCount(), 0u);
}

TEST_F(MapTest, DecalFadeRampsHoldsAndFades) {
    struct Case {
        uint32_t age;
        float fade;
    };
    vor::MapDecal d;
    d.frameStart = 3;
    d.frameEnd = 5;
    d.frameDead = 9;
    // The cases fit (age + 1) / (frameStart + 1) while ramping up, for example age 2 gives 3/4.
    // They fit a hold at 1 from frameStart to frameEnd, and (frameDead − age) / (frameDead −
    // frameEnd + 1) while fading out, for example age 5 gives 4/5.
    for (const Case& c : {Case{0, 0.25f}, Case{2, 0.75f}, Case{3, 1.0f}, Case{4, 1.0f},
                          Case{5, 0.8f}, Case{8, 0.2f}}) {
        d.age = c.age;
        EXPECT_FLOAT_EQ(vor::decalFade(d), c.fade) << c.age;
    }
    // Counts given as -1 are the largest unsigned counts: a fade-in that never divides by 0.
    d.frameStart = UINT32_MAX;
    d.age = 0;
    // At age 0 the ramp is about 1 / 2^32: above 0 but below 1e-6.
    EXPECT_GT(vor::decalFade(d), 0.0f);
    EXPECT_LT(vor::decalFade(d), 1e-6f);
}

TEST_F(MapTest, UpdateResetsOneLandStampAFrameAndRemovesExpiredDecalsInPlace) {
    std::unique_ptr<vor::Map> map = makeMap();
    vor::TriangleLayer& land = map->collision.layers[vor::LayerLand];
    land.slots[0].stamp = 7;
    land.slots[1].stamp = 7;
    // Each update resets the stamp of one land triangle, slot 0 first.
    map->update();
    EXPECT_EQ(land.slots[0].stamp, 0u);
    EXPECT_EQ(land.slots[1].stamp, 7u);
    map->update();
    EXPECT_EQ(land.slots[1].stamp, 0u);
    // With two land triangles, the cursor wraps back to 0 after two updates.
    EXPECT_EQ(map->stampCursor, 0u);

    // Slot 0 expires first; the last decal moves into it and is aged in the same pass.
    map->registerDecal({1, 0, 1}, 1, 1, 0, {1, 1, 1}, 0, 1, 1);
    // The first decal dies after one frame; the other two last five.
    map->registerDecal({1, 0, 1}, 2, 1, 0, {1, 1, 1}, 0, 1, 5);
    map->registerDecal({1, 0, 1}, 3, 1, 0, {1, 1, 1}, 0, 1, 5);
    map->update();
    ASSERT_EQ(map->decalCount(), 2u);
    // The last decal, texture 3, moved into slot 0 and still aged in the same update.
    EXPECT_EQ(map->decal(0).texture, 3u);
    EXPECT_EQ(map->decal(0).age, 1u);
    EXPECT_EQ(map->decal(1).age, 1u);
}

TEST_F(MapTest, ShowAndHideOnlyActOnAChange) {
    std::unique_ptr<vor::Map> map = makeMap();
    map->flags |= vor::Map::kClearBack;
    map->setShow(false);
    map->setShow(false);
    EXPECT_TRUE(map->hidden());
    map->setShow(true);
    EXPECT_FALSE(map->hidden());
    // Hiding and showing leave the other flags, such as kClearBack, untouched.
    EXPECT_EQ(map->flags, vor::Map::kClearBack);
}

TEST_F(MapTest, MapNativesLightTheMapAndSetAndKeepTheBackColour) {
    std::unique_ptr<vor::Map> map = makeMap();
    // The map script's init has already run during setup.
    EXPECT_NE(log_.text().find("map.init"), std::string::npos);
    // The values below are the ones the script's light function passes.
    call(*map, u"light");
    EXPECT_EQ(map->lightPosition.y, 2.0f);
    const float color[4] = {0.5f, 0.25f, 1, 0};
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(map->lightColor[i], color[i]) << i;
        EXPECT_EQ(map->ambient[i], ambient[i]) << i;
    }
    call(*map, u"back");
    EXPECT_EQ(map->flags, vor::Map::kClearBack);
    // backOff clears the flag but leaves the back colour as the script set it.
    call(*map, u"backOff");
    EXPECT_EQ(map->flags, 0u);
    EXPECT_EQ(map->backColor[0], 0.5f);
    EXPECT_EQ(map->backColor[1], 1.0f);
    // A show value of 0 hides the map.
    callWith(*map, u"show", u"value", 0);
    EXPECT_TRUE(map->hidden());
}

// The script's own event calls, and an event index outside the file's three reported.
TEST_F(MapTest, MapNativesReadEnableAndRefreshEvents) {
    std::unique_ptr<vor::Map> map = makeMap();
    const vor::CollTriangle* floor = &map->collision.layers[vor::LayerLand].slots[0];
    EXPECT_EQ(eventNo(callWith(*map, u"event", u"index", 1)), 11);
    EXPECT_EQ(eventNo(callWith(*map, u"event", u"index", 3)), -1);
    EXPECT_EQ(eventNo(callWith(*map, u"event", u"index", -1)), -1);
    // With value 0, enable disables each index it is given.
    setGlobal(*map, u"value", intValue(*engine_, 0));
    callWith(*map, u"enable", u"index", 0);
    callWith(*map, u"enable", u"index", 1);
    // Flags 1 marks event 1 as disabled.
    EXPECT_EQ(map->collision.events[1].flags, 1u);
    call(*map, u"cache");
    // After the refresh, the group has no enabled events, so bit 31 is cleared from the triangle.
    EXPECT_EQ(floor->groupFlags, 0u);
    callWith(*map, u"enable", u"index", 3);
    // An index outside 0 to 2 is reported with the index itself and changes no event.
    EXPECT_TRUE(reported(PEL_REPORT_MESSAGE,
                         u"[] Script Error: mapSetEventEnable: event index out of range(3)"));
    callWith(*map, u"enable", u"index", -1);
    EXPECT_TRUE(reported(PEL_REPORT_MESSAGE,
                         u"[] Script Error: mapSetEventEnable: event index out of range(-1)"));
    EXPECT_EQ(map->collision.events[2].flags, 0u);
}

TEST_F(MapTest, TheStateHashFollowsTheMapsEventsAndDecals) {
    // makeMap writes the files and starts the field, and its map is dropped. buildWorld then makes
    // the map that the engine's state hash covers.
    makeMap().reset();
    vor::Map& map = *engine_->buildWorld(u"room", u"room").map;
    const uint64_t loaded = engine_->stateHash().total();
    map.setEventEnable(2, false);
    const uint64_t disabled = engine_->stateHash().total();
    EXPECT_NE(disabled, loaded);
    // Registering a decal must also change the hash.
    map.registerDecal({1, 0, 1}, 1, 1, 0, {1, 1, 1}, 0, 60, 60);
    EXPECT_NE(engine_->stateHash().total(), disabled);
}

TEST_F(MapTest, TheStateHashFollowsTheRetryCounterAndTheCollisionParts) {
    makeMap().reset();
    vor::Map& map = *engine_->buildWorld(u"room", u"room").map;
    const uint64_t loaded = engine_->stateHash().total();
    map.retryCounter = 1;
    const uint64_t counted = engine_->stateHash().total();
    EXPECT_NE(counted, loaded);
    vor::MapSpace space = map.space();
    mirel::rcptr<L3DObjectData> model = vor::test::liftModel({vor::test::platformPiece(2)});
    // A collision part loaded from the model must change the hash; enabling it and moving it must
    // each change it again.
    vor::CollPart* part = vor::CollPart::loadModel(space, *model, {0, 1024, 0}, 0);
    const uint64_t withPart = engine_->stateHash().total();
    EXPECT_NE(withPart, counted);
    part->setEnabled(space, true);
    const uint64_t enabled = engine_->stateHash().total();
    EXPECT_NE(enabled, withPart);
    part->translate(0, 1, 0);
    EXPECT_NE(engine_->stateHash().total(), enabled);
}

}  // namespace
}  // namespace tessera::test
