/*
 * Links the engine's post-effect slot to PostEffect. setup gives the effect a host built on the
 * System, and the frame loop's animate, beginFrame and render calls pass straight through to it.
 */
#include "engine/screen_post_effect.h"

#include "engine/engine.h"
#include "model3d/object/system_post_effect_host.h"

bool ScreenPostEffect::setup(System* system) {
    return effect_.setup(std::make_unique<SystemPostEffectHost>(*system));
}

void ScreenPostEffect::animate() { effect_.animate(); }

void ScreenPostEffect::beginFrame() { effect_.beginFrame(); }

void ScreenPostEffect::render() { effect_.render(); }

std::unique_ptr<EnginePostEffect> makeScreenPostEffect() {
    return std::make_unique<ScreenPostEffect>();
}

PostEffect* screenEffectsOf(const Engine& engine) {
    auto* screen = dynamic_cast<ScreenPostEffect*>(engine.postEffect());
    return screen ? &screen->effect() : nullptr;
}
