// The object context's natives: movement switches, facings in degrees, animation frames,
// extended slots, objectCreate's options, the map event under the object, and indices and ids
// that are not the object's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/field/map.h"
#include "engine/script/script_vm.h"
#include "tests/engine/field/floor_file.h"
#include "tests/engine/field/object_fixture.h"
#include "tools/writers/cpvm_writer.h"

namespace tessera::test {
namespace {

using vor::Object;

class ObjectNativesTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        object_ = create(u"{flag = 3}");
        ASSERT_NE(object_, nullptr);
    }
    ScriptObject run(const std::u16string& code) { return runObject(*object_, code); }
    bool reportedMessage(const std::u16string& text) const {
        return reported(PEL_REPORT_MESSAGE, u"[] Script Error: " + text);
    }

    Object* object_ = nullptr;
};

TEST_F(ObjectNativesTest, MovesWithoutSpeedSwitchMovementOff) {
    struct Case {
        const char16_t* code;
        int32_t mode;
    };
    for (const Case& c : {Case{u"objectMoveLand(1, 0);", Object::MoveLand},
                          Case{u"objectMoveLand(0, 0);", Object::MoveNone},
                          Case{u"objectMoveLand(1, 0); objectMoveLand(-1, 0);", Object::MoveNone},
                          Case{u"objectMoveAir(0, 0, 0, false);", Object::MoveNone},
                          Case{u"objectMoveAir(-1, 0, 0, false);", Object::MoveAir},
                          Case{u"objectMoveMap(0, 0, 0, 1);", Object::MoveMap},
                          Case{u"objectMoveNone();", Object::MoveNone}}) {
        run(c.code);
        EXPECT_EQ(object_->moveMode, c.mode) << std::string(c.code, c.code + 10);
    }
    run(u"objectSetCollMoveCheck(false);");
    EXPECT_TRUE(object_->flags & Object::kNoIndex);
    run(u"objectSetCollMoveCheck(true); objectMoveAir(-1, 0, 0, true);");
    EXPECT_FALSE(object_->flags & Object::kNoIndex);
    EXPECT_EQ(object_->verticalSpeed, -1024);
    EXPECT_TRUE(object_->flags & Object::kKeepLand);
    // Falling straight down from 5 units up.
    run(u"objectSetPos(Vec3(3, 5, 3)); objectMoveAir(-1, 0, 0, false);");
    objects().update();
    EXPECT_EQ(object_->position().y, 4 * 1024);
    EXPECT_EQ(object_->position().x, 3 * 1024);
}

TEST_F(ObjectNativesTest, FacingsReadBackInDegreesAndTrackAnglesWrap) {
    EXPECT_NEAR(run(u"objectSetRot(90); return objectGetRot();").toFloat(), 89.97f, 0.005f);
    EXPECT_EQ(object_->facing, 1608);
    run(u"objectSetRotTrack(720);");
    EXPECT_EQ(object_->trackAngle, 6434);
    run(u"objectSetRotTrack(-90);");
    EXPECT_EQ(object_->trackAngle, 6434 - 1608);
}

// The body model's "run" ends at frame 10 and loops at 0; "default" ends and loops at 20.
TEST_F(ObjectNativesTest, AnimationFramesAndTheLoopFrameAtTheEnd) {
    run(u"g <- objectLoadGeometry(\"body\");");
    EXPECT_EQ(run(u"return objectGetAnimationLastFrame(objectGetAnimation(g, \"run\"));").toInt(),
              10);
    EXPECT_EQ(run(u"return objectGetAnimationLoopFrame(objectGetAnimation(g, \"run\"));").toInt(),
              1);
    EXPECT_EQ(run(u"return objectGetAnimationLoopFrame(objectGetAnimationDefault(g));").toInt(),
              20);
    EXPECT_TRUE(run(u"return objectGetCurrentAnimation();").isNull());
    run(u"objectSetCurrentAnimation(objectGetAnimation(g, \"run\"));");
    ASSERT_NE(object_->currentAnimation, nullptr);
    EXPECT_EQ(object_->currentGeometry->flags & vor::Geometry::kInUse, vor::Geometry::kInUse);
}

TEST_F(ObjectNativesTest, ExtendSlotsComposeTheirRotationPairs) {
    run(u"g <- objectLoadGeometry(\"body\"); objectSetExtendAnimationCount(2);"
        u"objectSetExtendAnimation(1, objectGetAnimationDefault(g));"
        u"objectSetExtendAnimationExtra(1, {pos = Vec3(1, 2, 3),"
        u" rot = [Vec3(0, 1, 0), 90, Vec3(0, 1, 0), 90]});");
    ASSERT_EQ(object_->extends.size(), 2u);
    const vor::ExtendSlot& slot = object_->extends[1];
    EXPECT_NE(slot.animation, nullptr);
    EXPECT_EQ(slot.offset.z, 3.0f);
    EXPECT_NEAR(slot.rotation.y, 1.0f, 1e-6f);
    EXPECT_NEAR(slot.rotation.w, 0.0f, 1e-6f);
    EXPECT_EQ(object_->extends[0].scale.x, 1.0f);
    run(u"objectSetExtendAnimation(1, null);");
    EXPECT_EQ(slot.animation, nullptr);
    objects().update();
}

TEST_F(ObjectNativesTest, CreatePrefersPosrotToPosAndRot) {
    Object* both = create(u"{flag = 1, pos = Vec3(1, 2, 3), rot = 45, posrot = \"4 5 6 90\"}");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->position().x, 4 * 1024);
    EXPECT_EQ(both->position().z, 6 * 1024);
    EXPECT_EQ(both->facing, 1608);
    Object* plain = create(u"{flag = 1, pos = Vec3(1, 2, 3), rot = 45, args = 7}");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->position().y, 2 * 1024);
    EXPECT_EQ(plain->facing, 804);
    EXPECT_EQ(plain->args().toInt(), 7);
    const size_t active = objects().list(Object::Active).size();
    EXPECT_EQ(create(u"null"), nullptr);
    EXPECT_EQ(objects().list(Object::Active).size(), active + 1);
}

// Receiver indices other than 0 and 1, slots at or above the count, ids that are not the
// object's own: reported, and nothing changes.
// The floor's group holds events 10 and 11. Disabling an event takes effect in the object's
// answer at once; once a refresh has dropped the group with no event left, enabling one again
// shows only after the next refresh.
TEST_F(ObjectNativesTest, TheMapEventUnderTheObjectFollowsTheCacheRefresh) {
    tools::writers::CpvmFile file = floorFile();
    file.events = {{10, 0, {}}, {11, 0, {}}};
    file.groups = {{u"floor", 0, {0, 1}}};
    writeBesideExecutable("objects/map/room/room.cpvm", tools::writers::writeCpvm(file));
    engine_->buildWorld(u"room", u"room");
    Object* object = create(u"{flag = 3}");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->underTriangle, nullptr);
    const auto event = [&](int index) {
        const ScriptObject e = runObject(
            *object, u"return objectGetMapEvent(" + std::u16string(1, u'0' + index) + u");");
        return e.isNull() ? -1 : e.getInt(u"no");
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int first, second;  // the answers for 0 and 1
    };
    vor::Map& m = map();
    const Step steps[] = {
        {"as loaded", [] {}, 10, 11},
        {"0 disabled", [&] { m.setEventEnable(0, false); }, 11, -1},
        {"both disabled", [&] { m.setEventEnable(1, false); }, -1, -1},
        {"cache refreshed", [&] { m.updateCache(); }, -1, -1},
        {"1 enabled", [&] { m.setEventEnable(1, true); }, -1, -1},
        {"cache refreshed again", [&] { m.updateCache(); }, 11, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(event(0), step.first);
        EXPECT_EQ(event(1), step.second);
    }
}

TEST_F(ObjectNativesTest, ForeignIndicesAndIdsAreReported) {
    run(u"objectSetCollDamage(2, {mask = 0x1FF});");
    EXPECT_TRUE(reportedMessage(u"objectSetCollDamage: receiver out of range(2)"));
    run(u"objectSetCollDamage(1, {mask = 0x1FF, flag = 1});");
    EXPECT_EQ(object_->receivers[1].mask, 0xFFu);
    EXPECT_EQ(object_->receivers[1].flag, 1u);
    run(u"objectSetExtendAnimation(0, null);");
    EXPECT_TRUE(reportedMessage(u"objectSetExtendAnimation: slot out of range(0)"));
    run(u"objectSetCurrentAnimation(12345);");
    EXPECT_TRUE(reportedMessage(u"objectSetCurrentAnimation: invalid animation(12345)"));
    Object* other = create(u"{flag = 1}");
    ASSERT_NE(other, nullptr);
    const ScriptObject foreign = runObject(*other, u"return objectLoadGeometry(\"body\");");
    setGlobal(*object_, u"foreign", foreign);
    EXPECT_TRUE(run(u"return objectGetAnimationDefault(foreign);").isNull());
    const std::string id = std::to_string(foreign.toInt());
    EXPECT_TRUE(reportedMessage(u"objectGetAnimationDefault: invalid geometry(" +
                                std::u16string(id.begin(), id.end()) + u")"));
}

}  // namespace
}  // namespace tessera::test
