// The hit pass: strict shots notify each contact once and again after three updates apart,
// other shots choose one receiver, the direction reported, masks, own shots, and the one-shot
// system damage notify.
#include <gtest/gtest.h>

#include "engine/field/field_engine.h"
#include "engine/script/script_vm.h"
#include "tests/engine/field/bullet_fixture.h"

namespace tessera::test {
namespace {

using vor::Bullet;

class HitPassTest : public BulletTest {
protected:
    void SetUp() override {
        BulletTest::SetUp();
        type_ = &defineType(u"shot", 4);
    }
    // A bullet of a motion with the flag at the position, started by the next frame.
    const Bullet& fire(uint32_t flag, const LVec& at, uint32_t mask = 1,
                       vor::Object* owner = nullptr, const char16_t* move = u"0") {
        vor::BulletMotion& motion =
            defineMotion(*type_, flag, 0, {{u"frame", u"0", u"move", move}});
        EXPECT_TRUE(bullets().add(request(motion, at, owner, mask)));
        frame();
        return *bullets().flying().back();
    }
    void place(vor::Object& object, const LVec& at) {
        kel::FixedVec3 p;
        p.setFromFloat(at);
        object.setPos(p);
    }

    vor::BulletType* type_ = nullptr;
};

TEST_F(HitPassTest, AStrictShotNotifiesOncePerContact) {
    // Frames in contact (true) or away; the notifications each frame makes. Every object
    // update halves the countdown a contact sets to 4.
    struct Case {
        std::vector<bool> contacts;
        std::vector<size_t> notified;
    };
    const Case cases[] = {
        {{true, true, true}, {1, 0, 0}},
        {{true, false, true}, {1, 0, 0}},
        // The third update after the last contact has forgotten the shot.
        {{true, false, false, true}, {1, 0, 0, 1}},
        {{true, false, false, false, true}, {1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Away is near enough for the receiver's bounds, which span its last move, to reach
        // the shot, and too far for the spheres to touch.
        const LVec away{2, 0, 0};
        vor::Object* object = target(away, 1);
        ASSERT_NE(object, nullptr);
        const Bullet& bullet = fire(vor::kMotionStrict, {0, 0, 0});
        EXPECT_TRUE(markers(*object).empty());
        for (size_t f = 0; f < c.contacts.size(); ++f) {
            place(*object, c.contacts[f] ? LVec{0, 0, 0} : away);
            frame();
            EXPECT_EQ(markers(*object).size(), c.notified[f]) << "frame " << f;
            if (!markers(*object).empty()) {
                EXPECT_EQ(markers(*object)[0], bullet.serial);
            }
        }
        EXPECT_EQ(bullet.phase, Bullet::kFlying);  // strict shots keep flying
        bullets().removeAll(false);
        object->retire();
    }
}

TEST_F(HitPassTest, AShotThatIsNotStrictNotifiesTheReceiverWithTheGreaterValueOnce) {
    vor::Object* near = target({0, 0, 0.3f}, 1);
    vor::Object* far = target({0, 0, -0.6f}, 1);
    ASSERT_TRUE(near && far);
    const Bullet& bullet = fire(0, {0, 0, 0});
    EXPECT_TRUE(markers(*near).empty());
    EXPECT_EQ(markers(*far), std::vector<int32_t>{bullet.serial});
    EXPECT_EQ(bullet.chosen, far);
    frame();
    EXPECT_EQ(bullet.phase, Bullet::kHitting);
    EXPECT_TRUE(markers(*near).empty());
    EXPECT_TRUE(markers(*far).empty());
}

TEST_F(HitPassTest, TheDirectionIsTheStepOrWithoutOneTheFacingNegated) {
    struct Case {
        const char16_t* move;
        LVec start;
        int32_t facing;
        float degrees;
    };
    for (const Case& c : {Case{u"0", {0, 0, 0}, 1608, 270.03f}, Case{u"0", {0, 0, 0}, 0, 0.0f},
                          Case{u"0.5", {0, 0, -0.5f}, 1608, 0.0f}}) {
        vor::Object* object = target({0, 0, 0}, 1);
        object->setFacing(c.facing);
        const Bullet& bullet = fire(0, c.start, 1, nullptr, c.move);
        ASSERT_EQ(bullet.chosen, object);
        const ScriptObject notifies = object->receivers[0].notifies;
        ASSERT_EQ(notifies.size(), 1);
        EXPECT_NEAR(notifies.getIndex(0).getFloat(u"rotXZ"), c.degrees, 0.01f);
        bullets().removeAll(false);
        object->retire();
    }
}

TEST_F(HitPassTest, MasksDecideWhoMeetsAndOwnShotsAreNotExcluded) {
    struct Case {
        uint32_t receiverMask;
        uint32_t shotMask;
        bool own;
        bool hit;
    };
    for (const Case& c : {Case{2, 1, false, false}, Case{3, 1, false, true}, Case{1, 1, true, true},
                          Case{1, 0, false, false}}) {
        vor::Object* object = target({0, 0, 0}, c.receiverMask);
        const Bullet& bullet = fire(0, {0, 0, 0}, c.shotMask, c.own ? object : nullptr);
        EXPECT_EQ(bullet.chosen == object, c.hit) << c.receiverMask << " " << c.shotMask;
        EXPECT_EQ(markers(*object).size(), c.hit ? 1u : 0u);
        bullets().removeAll(false);
        object->retire();
    }
}

TEST_F(HitPassTest, TheSystemDamageNotifyIsHandedOnOnce) {
    vor::Object* object = target({0, 0, 0}, 1);
    object->receivers[0].systemDamageNotify = ScriptObject::fromInt(engine_->vm()->vm(), 7);
    fire(vor::kMotionStrict, {0, 0, 0});
    ASSERT_EQ(engine_->damageNotifies().size(), 1);
    EXPECT_EQ(engine_->damageNotifies().getIndex(0).toInt(), 7);
    EXPECT_TRUE(object->receivers[0].systemDamageNotify.isNull());
    fire(vor::kMotionStrict, {0, 0, 0});
    EXPECT_EQ(markers(*object).size(), 1u);
    EXPECT_EQ(engine_->damageNotifies().size(), 1);
}

TEST_F(HitPassTest, ADynamicAttackHitsFromItsOwnersGeometry) {
    vor::Object* attacker = target({0, 0, -0.5f}, 0);
    attacker->setCurrentAnimation(attacker->loadGeometry(u"../../sys/shot")->defaultAnimation);
    vor::Object* victim = target({0, 0, 0.3f}, 1);
    const uint32_t id = bullets().defineDynamic(0, 0, ScriptObject());
    attacker->setDynamicAttack(*bullets().dynamic(id), 1);
    frame();
    ASSERT_EQ(markers(*victim).size(), 1u);
    EXPECT_NEAR(victim->receivers[0].notifies.getIndex(0).getFloat(u"rotXZ"), 0.0f, 0.01f);
    EXPECT_EQ(attacker->dynamicAttack->chosen, victim);
    frame();
    EXPECT_TRUE(markers(*victim).empty());  // a chosen attack stops rebuilding its volume
}

}  // namespace
}  // namespace tessera::test
