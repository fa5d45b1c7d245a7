// The post-effect natives: option tables become queued requests with ids, the kept kinds are
// updated in place under one id, and ids of requests that are gone change nothing.
#include <gtest/gtest.h>

#include "engine/screen_post_effect.h"
#include "engine/script/script_vm.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace tessera::test {
namespace {

class PostEffectNativesTest : public FieldTest {
protected:
    PostEffect& effect() {
        return dynamic_cast<ScreenPostEffect*>(engine_->postEffect())->effect();
    }
    HSQUIRRELVM vm() { return engine_->vm()->vm(); }
    // systemRegistPostEffect(kind, options) from the system script.
    int32_t regist(int32_t kind, const ScriptObject& options) {
        vor::Base& system = engine_->systemEntity();
        setGlobal(system, u"kind", intValue(*engine_, kind));
        setGlobal(system, u"options", options);
        return call(system, u"regist").toInt();
    }
    void clear(int32_t id) {
        setGlobal(engine_->systemEntity(), u"id", intValue(*engine_, id));
        call(engine_->systemEntity(), u"clearEffect");
    }
};

TEST_F(PostEffectNativesTest, KindsOutsideOneToNineQueueNothing) {
    startField("natives");
    for (int32_t kind : {0, 10, -1}) EXPECT_EQ(regist(kind, ScriptObject::newTable(vm())), 0);
    EXPECT_EQ(effect().requestCount(), 0u);
}

TEST_F(PostEffectNativesTest, AnEmptyTableGivesAZeroRequest) {
    startField("natives");
    const int32_t id = regist(1, ScriptObject::newTable(vm()));
    EXPECT_NE(id, 0);
    ASSERT_EQ(effect().requestCount(), 1u);
    const POSTEFFECT_REQUEST* request = effect().firstRequest();
    EXPECT_EQ(request->kind, POSTEFFECT_REQUEST::Bright);
    EXPECT_EQ(request->bright.threshold, 0.0f);
    for (const POSTEFFECT_LEVEL& level : request->bright.levels) {
        EXPECT_EQ(level.level, 0u);
        EXPECT_EQ(level.alpha, 0.0f);
    }
}

TEST_F(PostEffectNativesTest, TablesFillTheRecordsByKind) {
    startField("natives");
    const ScriptObject options = ScriptObject::newTable(vm());
    options.setFloat(u"bias", 0.25f);
    options.setInt(u"gaussLevel2", 5);
    options.setFloat(u"alpha2", 0.5f);
    options.setFloat(u"red", 0.75f);
    options.setFloat(u"alpha", 0.125f);
    EXPECT_NE(regist(2, options), 0);
    EXPECT_NE(regist(3, options), 0);
    const POSTEFFECT_REQUEST* bias = effect().firstRequest();
    EXPECT_EQ(bias->diffuse.bias, 0.25f);
    EXPECT_EQ(bias->diffuse.levels[2].level, 5u);
    EXPECT_EQ(bias->diffuse.levels[2].alpha, 0.5f);
    const POSTEFFECT_REQUEST* overlay = effect().nextRequest(const_cast<POSTEFFECT_REQUEST*>(bias));
    EXPECT_EQ(overlay->overlay.colour[0], 0.75f);
    EXPECT_EQ(overlay->overlay.colour[3], 0.125f);
}

TEST_F(PostEffectNativesTest, TheZoomBlurIsKeptAndUpdatedUnderOneId) {
    startField("natives");
    const ScriptObject first = ScriptObject::newTable(vm());
    first.setFloat(u"centerRange", 1.0f);
    first.setInt(u"frameDead", 30);
    const int32_t id = regist(6, first);
    const ScriptObject second = ScriptObject::newTable(vm());
    second.setFloat(u"centerRange", 2.0f);
    second.setInt(u"frameDead", 90);
    EXPECT_EQ(regist(6, second), id);
    ASSERT_EQ(effect().requestCount(), 1u);
    EXPECT_EQ(effect().zoomBlurRequest()->zoom.value2, 2.0f);
    EXPECT_EQ(effect().zoomBlurRequest()->zoom.endFrame, 90);
}

TEST_F(PostEffectNativesTest, ANoiseNameIsCutTo31Characters) {
    const std::u16string name = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    ASSERT_EQ(name.size(), 40u);
    // The noise texture is found under the name's first 31 characters.
    writeBesideExecutable("sys/posteffect/abcdefghijklmnopqrstuvwxyz01234",
                          readFileBytes(goldenPath("engine", "sprite_scene_0")));
    startField("natives");
    const ScriptObject options = ScriptObject::newTable(vm());
    options.setObject(u"noiseName", ScriptObject::fromString(vm(), name.c_str()));
    options.setFloat(u"sizeX", 1.0f);
    options.setFloat(u"sizeY", 1.0f);
    const int32_t id = regist(7, options);
    EXPECT_NE(id, 0);
    ASSERT_NE(effect().shimmerRequest(), nullptr);
    EXPECT_EQ(std::u16string(effect().shimmerRequest()->shimmer.name), name.substr(0, 31));
    EXPECT_EQ(regist(7, options), id);
}

TEST_F(PostEffectNativesTest, ClearingZeroOrAGoneIdChangesNothing) {
    startField("natives");
    const int32_t first = regist(3, ScriptObject::newTable(vm()));
    const int32_t second = regist(4, ScriptObject::newTable(vm()));
    clear(0);
    EXPECT_EQ(effect().requestCount(), 2u);
    clear(first);
    EXPECT_EQ(effect().requestCount(), 1u);
    // The freed request's pool element serves the next request; the old id must not reach it.
    const int32_t third = regist(5, ScriptObject::newTable(vm()));
    EXPECT_NE(third, first);
    clear(first);
    EXPECT_EQ(effect().requestCount(), 2u);
    call(engine_->systemEntity(), u"clearEffects");
    EXPECT_EQ(effect().requestCount(), 0u);
    clear(second);
    EXPECT_EQ(effect().requestCount(), 0u);
}

TEST_F(PostEffectNativesTest, WithoutPostEffectsTheNativesAnswerZero) {
    config_.video.flags = PEL_D3D9_COMPATIBLE;
    startField("natives");
    EXPECT_EQ(engine_->postEffect(), nullptr);
    EXPECT_EQ(regist(1, ScriptObject::newTable(vm())), 0);
    clear(1);
    call(engine_->systemEntity(), u"clearEffects");
}

TEST_F(PostEffectNativesTest, AWorldRebuildEmptiesTheQueue) {
    vor::Engine& engine = startField("natives");
    const int32_t id = regist(1, ScriptObject::newTable(vm()));
    engine.buildWorld(u"m", u"l");
    EXPECT_EQ(effect().requestCount(), 0u);
    EXPECT_EQ(engine.postEffectIds().request(static_cast<uint32_t>(id)), nullptr);
}

}  // namespace
}  // namespace tessera::test
