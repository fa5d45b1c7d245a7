// Scripted scenarios through the engine: in a generated room a walker goes north up a ramp
// until the north wall stops it; in a generated shaft a rider walks onto a lift, rides it up to
// a higher floor and walks off, and the lift going sideways pushes a crate out of its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/field/collision/coll_part.h"
#include "engine/field/object_manager.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/engine/field/support/scenario.h"
#include "tests/model3d/model_builders.h"
#include "tools/writers/cpvm_writer.h"
#include "tools/writers/model_file_writer.h"

namespace tessera::test {
namespace {

using namespace tools::writers;

constexpr int32_t u = 1024;

// One animation "default" and a body sphere of radius 0.5 centred 0.5 up: the body stands
// on the ground from 0 to 1.
ModelFile bodyModel() {
    ModelFile body = animatedModel("default");
    ModelCollGroup group;
    group.spheres = {ModelSphere{1, 0, {0, 0.5f, 0}, 0.5f}};
    body.collGroups = {group};
    return body;
}

// The engine on a scenario directory whose map and models the test writes first.
class ScenarioTest : public FieldTest {
protected:
    void start(const std::string& directory, const std::string& layout, const CpvmFile& map) {
        startSystem();
        installField(directory);
        writeBesideExecutable(directory + "/map/" + layout + "/" + layout + ".cpvm",
                              writeCpvm(map));
        writeBesideExecutable(directory + "/object/props/body.dgo", writeModelFile(bodyModel()));
    }
    void run(const char16_t* directory) {
        engine_ = makeField(directory);
        engine_->start();
    }

    vor::Object& object(const char16_t* name) {
        for (const auto& o : engine_->world()->objects->list(vor::Object::Active))
            if (std::u16string(o->name()) == name) return *o;
        throw std::runtime_error("no such object");
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine_->update();
    }
};

class FieldScenarioTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        // Floor at 0 south of z 0, a ramp up 1 unit to z 4, floor at 1 north of it, walls
        // around.
        start("scenario", "room",
              vor::test::Scenario()
                  .floor(-8, -8, 8, 0)
                  .ramp(-8, 8, 0, 4, 0, 1)
                  .floor(-8, 4, 8, 8, 1)
                  .walls(-8, -8, 8, 8, -1, 4)
                  .file());
        run(u"scenario");
    }
};

TEST_F(FieldScenarioTest, AWalkerClimbsTheRampUntilTheNorthWallStopsIt) {
    vor::Object& walker = object(u"walker");
    EXPECT_EQ(walker.body.radius, 0);
    frames(20);
    EXPECT_EQ(walker.body.radius, u / 2);
    EXPECT_EQ(walker.position().y, 0);
    EXPECT_GT(walker.position().z, -6 * u);
    frames(50);
    EXPECT_EQ(walker.position().y, u);
    EXPECT_EQ(walker.position().z, 8 * u - u / 2);
    EXPECT_NE(walker.resultFlags & vor::Object::kResultStopped, 0u);
    EXPECT_NE(walker.landTriangle, nullptr);
}

// A 2 x 2 platform around the origin facing up, with a face 2 units deep under its west edge
// facing west.
ModelFile liftModel() {
    ModelMesh mesh;
    mesh.positions = {{-1, 0, -1},  {-1, 0, 1}, {1, 0, 1},   {-1, 0, -1},  {1, 0, 1},   {1, 0, -1},
                      {-1, -2, -1}, {-1, 0, 1}, {-1, 0, -1}, {-1, -2, -1}, {-1, -2, 1}, {-1, 0, 1}};
    mesh.indices.clear();
    mesh.corners.clear();
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        mesh.indices.push_back(i);
        mesh.corners.push_back({i, 0, 0, 0});
    }
    mesh.primitiveCount = static_cast<uint32_t>(mesh.positions.size() / 3);
    ModelRuntimeMesh runtime;
    runtime.vertices.clear();
    runtime.indices.clear();
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        runtime.vertices.push_back(ModelVertex{mesh.positions[i]});
        runtime.indices.push_back(static_cast<uint16_t>(i));
    }
    runtime.primitiveCount = mesh.primitiveCount;
    ModelFile lift = animatedModel("default");
    lift.parts[0].meshes = {mesh};
    lift.parts[0].runtimes = {runtime};
    return lift;
}

// A floor at 0 south of z 0 and one at 2 north of z 2, a gap between them where the lift sits
// flush with the low floor (x 0 to 2), and walls around.
class LiftScenarioTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        start("lift", "shaft",
              vor::test::Scenario()
                  .floor(-6, -6, 6, 0)
                  .floor(-6, 2, 6, 8, 2)
                  .walls(-6, -6, 6, 8, -3, 5)
                  .file());
        writeBesideExecutable("lift/object/props/lift.dgo", writeModelFile(liftModel()));
        run(u"lift");
    }
    bool onLift(const vor::Object& o) {
        const auto& slots = object(u"lift").collPart->slots;
        return std::find(slots.begin(), slots.end(), o.landTriangle) != slots.end();
    }
};

TEST_F(LiftScenarioTest, ARiderWalksOntoTheLiftRidesItUpAndTheLiftPushesACrate) {
    vor::Object& lift = object(u"lift");
    vor::Object& rider = object(u"rider");
    vor::Object& crate = object(u"crate");
    ASSERT_NE(lift.collPart, nullptr);
    EXPECT_EQ(engine_->world()->objects->list(vor::Object::Active).front().get(), &lift);

    // Walked onto the lift while it waits, and stopped at its far edge.
    frames(40);
    ASSERT_NE(rider.landTriangle, nullptr);
    EXPECT_TRUE(onLift(rider));
    EXPECT_EQ(rider.position().y, 0);
    EXPECT_GT(rider.position().z, 0);

    // Carried up with the lift; once it is flush with the high floor and linked to it, the
    // walk goes on north until the wall stops it.
    frames(16);
    EXPECT_EQ(lift.position().y, u);
    EXPECT_EQ(rider.position().y, u);
    EXPECT_EQ(rider.position().z, 2 * u);
    EXPECT_NE(rider.resultFlags & vor::Object::kResultStuck, 0u);
    frames(16);
    EXPECT_EQ(lift.position().y, 2 * u);
    EXPECT_EQ(rider.position().y, 2 * u);
    frames(48);
    EXPECT_EQ(rider.position().z, 8 * u - u / 2);
    EXPECT_NE(rider.resultFlags & vor::Object::kResultStopped, 0u);
    ASSERT_NE(rider.landTriangle, nullptr);
    EXPECT_FALSE(onLift(rider));

    // The lift goes 2 units west; its west face meets the hovering crate after 1.5 and pushes
    // it the rest of the way.
    const vor::FixedVec3 before = crate.position();
    frames(32);
    EXPECT_EQ(lift.position().x, -u);
    EXPECT_NEAR(crate.position().x, -2 * u - u / 2, 4);
    EXPECT_EQ(crate.position().y, before.y);
    EXPECT_EQ(crate.position().z, before.z);
    EXPECT_EQ(crate.landTriangle, nullptr);
}

// The waiting lift turns a quarter turn a frame about its centre for one frame, with the rider
// on it, which stands still from then on: the rider's offset (x, z) from the centre becomes
// (z, -x), on the lift still, while the lift's own triangles stay where they are. With the speed
// back at 0 nothing turns.
TEST_F(LiftScenarioTest, TheLiftsRotationSpeedTurnsItsRidersAboutItsCentre) {
    vor::Object& lift = object(u"lift");
    vor::Object& rider = object(u"rider");
    frames(38);
    ASSERT_TRUE(onLift(rider));
    setGlobal(rider, u"stop", ScriptObject::fromBool(engine_->vm()->vm(), 1));
    setGlobal(lift, u"turn", intValue(*engine_, 90));
    const vor::FixedVec3 centre = lift.position();
    const vor::FixedVec3 before = rider.position();
    const vor::FixedVec3 corner = lift.collPart->slots[0]->a;
    ASSERT_NE(before.z, centre.z);
    frames(1);
    EXPECT_EQ(lift.partRotationSpeed, 1608);
    EXPECT_NEAR(rider.position().x, centre.x + (before.z - centre.z), 2);
    EXPECT_NEAR(rider.position().z, centre.z - (before.x - centre.x), 2);
    EXPECT_EQ(rider.position().y, before.y);
    EXPECT_TRUE(onLift(rider));
    EXPECT_EQ(lift.collPart->slots[0]->a.x, corner.x);
    EXPECT_EQ(lift.collPart->slots[0]->a.z, corner.z);

    setGlobal(lift, u"turn", intValue(*engine_, 0));
    const vor::FixedVec3 turned = rider.position();
    frames(1);
    EXPECT_EQ(rider.position().x, turned.x);
    EXPECT_EQ(rider.position().z, turned.z);
}

// Actors driven by scripts to the ends of the fixed range, over a room whose bounds span the
// whole range. A position set far out keeps the land the actor stood on, so its next walk or
// push-out starts at the end of the range and goes back onto that land, past the object checks
// and wall sweeps there; lifts lower onto and turn actors out there.
class RangeEndsTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        CpvmFile room = vor::test::Scenario().floor(-8, -8, 8, 8).walls(-8, -8, 8, 8, -1, 4).file();
        room.boundsMinimum = {INT32_MIN, INT32_MIN, INT32_MIN};
        room.boundsMaximum = {INT32_MAX, INT32_MAX, INT32_MAX};
        start("edges", "room", room);
        writeBesideExecutable("edges/object/props/lift.dgo", writeModelFile(liftModel()));
        run(u"edges");
        engine_->buildWorld(u"room", u"room");
    }

    // An actor made by the system script from the options' text, with a counted id.
    vor::Object& create(const std::u16string& options) {
        const int32_t id = runCode(engine_->systemEntity(),
                                   u"return objectCreate(\"props\", \"actor\", " + options + u");")
                               .toInt();
        vor::Base* base = engine_->entities().find(static_cast<uint32_t>(id));
        if (!base || base->kind() != vor::BaseKind::Object) throw std::runtime_error("no actor");
        return static_cast<vor::Object&>(*base);
    }
    // The actor runs the code at its next update, before it moves.
    void order(vor::Object& actor, const char16_t* code) {
        setGlobal(actor, u"code", ScriptObject::fromString(engine_->vm()->vm(), code));
    }
};

bool inRoom(const vor::Object& actor) {
    const vor::FixedVec3& p = actor.position();
    return actor.landTriangle && std::abs(p.x) <= 8 * u && std::abs(p.z) <= 8 * u;
}

TEST_F(RangeEndsTest, AWalkerAtTheTopOfTheRangeWalksBackOntoItsLandPastALandedActor) {
    vor::Object& walker = create(u"{flag = 3, pos = Vec3(0, 0, -2)}");
    vor::Object& blocker = create(u"{flag = 3, pos = Vec3(0, 0, 2)}");
    frames(1);
    ASSERT_EQ(walker.body.radius, u / 2);
    order(blocker, u"objectSetPos(Vec3(2097148, 0, 1.0e30));");
    order(walker, u"objectSetPos(Vec3(1.0e30, 0, 1.0e30)); objectMoveLand(1, -90);");
    frames(5);
    EXPECT_TRUE(inRoom(walker));
    EXPECT_EQ(blocker.position().z, INT32_MAX);
}

TEST_F(RangeEndsTest, AnActorLandedAtTheBottomOfTheRangeIsPushedApart) {
    vor::Object& other = create(u"{flag = 3, pos = Vec3(0, 0, -2)}");
    vor::Object& pushed = create(u"{flag = 3, pos = Vec3(0, 0, 2)}");
    // Down onto the floor it stands on, which leaves it to be pushed out once it is still.
    order(pushed, u"objectMoveAir(-0.1, 0, 0, false);");
    frames(1);
    ASSERT_NE(pushed.landTriangle, nullptr);
    ASSERT_NE(pushed.flags & vor::Object::kPushPending, 0u);
    order(other, u"objectSetPos(Vec3(-1.0e30, 0, -1.0e30));");
    order(pushed, u"objectMoveNone(); objectSetPos(Vec3(-2097151.5, 0, -1.0e30));");
    frames(2);
    EXPECT_TRUE(inRoom(pushed));
    EXPECT_EQ(other.position().x, INT32_MIN);
}

// The lift has no ceiling to stop at: it goes down its whole way past the actor.
TEST_F(RangeEndsTest, ALiftLowersPastAnActorAtTheTopOfTheRange) {
    vor::Object& lift = create(u"{flag = 1, pos = Vec3(0, 2, 0), args = \"lift\"}");
    vor::Object& crate = create(u"{flag = 1, pos = Vec3(0, 1, 0)}");
    frames(1);
    ASSERT_NE(lift.collPart, nullptr);
    order(lift, u"objectSetPos(Vec3(0, 1.0e30, 0)); objectMoveMap(-0.5, 0, 0, 0);");
    order(crate, u"objectSetPos(Vec3(0, 1.0e30, 0));");
    frames(2);
    EXPECT_EQ(lift.position().y, INT32_MAX - u);
    EXPECT_EQ(crate.position().y, INT32_MAX);
}

TEST_F(RangeEndsTest, ALiftSetFromOneEndOfTheRangeToTheOtherGoesThere) {
    vor::Object& lift = create(u"{flag = 1, pos = Vec3(-1.0e30, 0, 0), args = \"lift\"}");
    frames(1);
    ASSERT_EQ(lift.collPart->position.x, INT32_MIN);
    order(lift, u"objectSetPos(Vec3(1.0e30, 0, 0));");
    frames(1);
    EXPECT_EQ(lift.collPart->position.x, INT32_MAX);
    EXPECT_EQ(lift.collPart->slots[0]->a.x, INT32_MAX - u);
}

TEST_F(RangeEndsTest, ARiderFarOutIsTurnedByItsLiftWithinTheRange) {
    vor::Object& lift = create(u"{flag = 1, pos = Vec3(0, 1, 0), args = \"lift\"}");
    vor::Object& rider = create(u"{flag = 3, pos = Vec3(0.5, 1, 0.5)}");
    frames(1);
    const auto& slots = lift.collPart->slots;
    ASSERT_NE(std::find(slots.begin(), slots.end(), rider.landTriangle), slots.end());
    order(rider, u"objectSetPos(Vec3(1.0e30, 1, -1.0e30));");
    frames(1);
    ASSERT_NE(rider.landTriangle, nullptr);
    order(lift, u"objectRotateMapLand(90, null);");
    frames(1);
    // A quarter turn about the lift takes (x, z) nearly to (z, -x), held at the range's end.
    EXPECT_LT(rider.position().x, INT32_MIN / 2);
    EXPECT_EQ(rider.position().z, INT32_MIN);
}

}  // namespace
}  // namespace tessera::test
