// Effect and collision-switch events of models: which effect data each kind plays, where the
// effect is attached and trails, the user pair it carries, the warnings for missing data and
// the fatal report for a switch naming no group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model3d/L3DEventInstance.h"
#include "tests/foundation/support/pack_fixture.h"
#include "tests/model3d/object_fixture.h"

namespace tessera::test {
namespace {

using namespace tools::writers;

class EffectEventsTest : public ObjectTest {
protected:
    void TearDown() override {
        walk_.Reset();
        instance_.Reset();
        ObjectTest::TearDown();
    }
    // The figure with these events on "walk" (names in walk's pool), playing walk from its start.
    L3DObjectInstance& playWalk(const std::vector<ModelEvent>& events, const ModelNames& names,
                                bool withResource = true) {
        ModelFile model = figureModel();
        model.anims[0].events = events;
        model.anims[0].pool = names.text;
        instance_ =
            withResource ? create(model) : renderer_->CreateObjectInstance(loadModel(model), {});
        walk_ = instance_->CreateAnim("walk");
        instance_->SetCurrentAnim(walk_, 1);
        return *instance_;
    }
    // Effect data of one following root for another directory, loaded before the figure's.
    const L3D_EFFECT_DATA* loadOtherData() {
        EffectData data;
        data.roots.resize(1);
        data.roots[0].flags = 3;
        packs_.pack->files["other/effdata.dat"] = effectDataFile(data);
        return renderer_->effectManager->LoadData(renderer_->names.AddNnid("other/"), packs_.index,
                                                  "other/effdata");
    }
    const L3DEventInstance& event(uint32_t i) const { return walk_->events.events[i]; }

    mirel::rcptr<L3DObjectInstance> instance_;
    mirel::rcptr<L3DAnimInstance> walk_;
};

TEST_F(EffectEventsTest, KindsPlayTheirDataAtNamedNodesWithTheUserPair) {
    const L3D_EFFECT_DATA* other = loadOtherData();
    ASSERT_NE(other, nullptr);
    writeEffects(1);
    ModelNames names;
    ModelEvent first = modelEvent(L3DEventEffect, 0);
    first.name1 = names("torso");
    first.name2 = names("arm");
    first.follow = {names("torso"), ModelRef{}, names("head"), ModelRef{}};
    first.userPair = names("pair");
    // A part the model does not have: the placement, and no trail points.
    ModelEvent own = modelEvent(L3DEventOwnEffect, 0);
    own.name1 = names("nobody");
    own.follow = {names("head"), names("nobone"), ModelRef{}, ModelRef{}};
    L3DObjectInstance& instance = playWalk({first, own}, names);

    ASSERT_EQ(walk_->events.count, 2u);
    const L3DEventInstance& a = event(0).kind == L3DEventEffect ? event(0) : event(1);
    const L3DEventInstance& b = &a == &event(0) ? event(1) : event(0);
    EXPECT_EQ(a.effectData, other) << "kind 2 plays the first data loaded";
    EXPECT_EQ(a.attach, &arm(instance).block);
    EXPECT_EQ(a.trailA, &part(instance, 0).root.block);
    EXPECT_EQ(a.trailB, &part(instance, 1).root.block);
    EXPECT_EQ(b.effectData, instance.resourceEffectData);
    EXPECT_NE(b.effectData, other);
    EXPECT_EQ(b.attach, &instance.placement);
    EXPECT_EQ(b.trailA, nullptr) << "a bone the part does not have names no node";
    EXPECT_EQ(b.trailB, nullptr);

    instance.ForwardAnimFrame();
    ASSERT_EQ(activeEffects(), 2u);
    for (auto* root = renderer_->effectManager->active; root; root = root->next) {
        if (root->data != other) {
            EXPECT_EQ(root->user.text, nullptr);
            continue;
        }
        ASSERT_NE(root->user.text, nullptr);
        EXPECT_EQ(std::string(root->user.text, root->user.length), "pair");
        EXPECT_EQ(root->attach, arm(instance).block.floats());
        EXPECT_EQ(root->trailB, part(instance, 1).root.block.floats());
    }
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(EffectEventsTest, MissingEffectDataIsWarnedAndTheEventStays) {
    // No effect data at all: with a resource record the warning names its directory.
    resource_ = renderer_->names.AddNnid("chr/");
    for (const bool withResource : {true, false}) {
        SCOPED_TRACE(withResource);
        ModelNames names;
        L3DObjectInstance& instance =
            playWalk({modelEvent(L3DEventOwnEffect, 0)}, names, withResource);
        ASSERT_EQ(walk_->events.count, 1u);
        EXPECT_EQ(event(0).effectData, nullptr);
        instance.ForwardAnimFrame();
        EXPECT_EQ(activeEffects(), 0u);
    }
    const std::string text = log_.text();
    const std::string line =
        mirel::Sjis("[L3DAnimInstance::__CreateEvents] エフェクトデータが存在しない");
    EXPECT_EQ(occurrences(text, line), 2u) << text;
    EXPECT_EQ(occurrences(text, line + "(chr/)"), 1u) << text;
}

TEST_F(EffectEventsTest, ASwitchNamingNoCollisionGroupIsFatal) {
    ModelNames names;
    ModelEvent wrong = modelEvent(L3DEventSetColl, 0);
    wrong.name1 = names("guards");
    EXPECT_THROW(playWalk({wrong}, names), LExceptGame);
    EXPECT_NE(
        log_.text().find(mirel::Sjis("[L3DAnimInstance::__CreateEvents] setcollのnameが異常")),
        std::string::npos)
        << log_.text();
}

}  // namespace
}  // namespace tessera::test
