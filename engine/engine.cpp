/*
 * Carries the Engine base through its life: init binds the System and makes the VM with its
 * interned keys, start picks the seed and makes the subresources, and the destructor undoes both.
 * The post-effect factory is one process-wide value shared by every engine. The state hash covers
 * the engine kind, the frame count, the seeded generator's whole internal state and the task flag;
 * the local generator stays out of it.
 */
#include "engine/engine.h"

#include <cstdlib>
#include <utility>

#include "engine/screen_post_effect.h"
#include "engine/script/bin_buffer.h"
#include "engine/script/script_vm.h"
#include "engine/sprite/sprite2.h"
#include "engine/system/system.h"
#include "framework/core/report.h"
#include "framework/sprite/sprite.h"
#include "framework/timer/timer.h"
#include "net/net.h"
#include "platform/os/clock.h"

// The order must match EngineKey, since key() indexes this table by the enum's value.
const char16_t* const kEngineKeyNames[kEngineKeyCount] = {
    u"x",     u"y",        u"z",    u"width",      u"height", u"flag",
    u"speed", u"colorRed", u"red",  u"colorGreen", u"green",  u"colorBlue",
    u"blue",  u"alpha",    u"base", u"level",      u"show"};

namespace {

// Made on first use, so it is ready even if reached from another file's static initialisation.
EnginePostEffectFactory& postEffectFactory() {
    static EnginePostEffectFactory factory = makeScreenPostEffect;
    return factory;
}

}  // namespace

void Engine::setPostEffectFactory(EnginePostEffectFactory factory) {
    // An empty factory puts the default back, so this setter never leaves the factory empty.
    postEffectFactory() = factory ? std::move(factory) : makeScreenPostEffect;
}

// The local generator is created here with seed 0; start reseeds only the seeded generator.
Engine::Engine(EngineKind kind) : kind_(kind), localRandom_(pelRandCreate(0)) {}

Engine::~Engine() {
    releaseSubresources();
    // The keys are released while the VM they were made in still exists.
    for (ScriptObject& key : keys_) key.release();
    vm_.reset();
    std::free(seededRandom_);
    seededRandom_ = nullptr;
    capturePrefix_ = nullptr;
    system_ = nullptr;
    std::free(localRandom_);
}

void Engine::init(System* system) {
    system_ = system;
    exit_ = false;
    capturePrefix_ = nullptr;
    captureInterval_ = 0;
    captureCounter_ = 0;
    vm_ = std::make_unique<ScriptVM>();
    for (uint32_t i = 0; i < kEngineKeyCount; ++i)
        keys_[i] = ScriptObject::fromString(vm_->vm(), kEngineKeyNames[i]);
    taskEnable_ = true;
    frameFlags_ = 0;
    spriteContext_ = nullptr;
    postEffect_.reset();
    binaries_.reset();
}

void Engine::start() {
    Net* net = system_->net();
    if (net) {
        net->start();
        // Each peer runs its own number of frames before the round's first inputs, and the
        // controllers count them; a press before them must not make the round's first press a
        // double one on some peers only.
        system_->forgetControllerPresses();
    }
    // Makes the first frame drawn and the pacer restart after it.
    resync_ = true;
    uint32_t seed;
    if (net)
        seed = net->getSharedSeed();
    else if (offlineSeed_)
        seed = *offlineSeed_;
    else
        seed = static_cast<uint32_t>(platform::os::clock().calendarSeconds());
    setRandomSeed(seed);
    setupSubresources();
}

void Engine::update() {
    if (spriteContext_) pelSpriteUpdate(spriteContext_);
}

void Engine::draw() {}

// Subclasses call this first and append their own components after "engine".
void Engine::addStateHash(StateHash& hash) const {
    hash.begin("engine");
    hash.addU32(static_cast<uint32_t>(kind_));
    hash.addU32(frameCount_);
    hash.addBool(seededRandom_ != nullptr);
    if (seededRandom_) {
        for (uint32_t word : seededRandom_->x) hash.addU32(word);
        hash.addU32(seededRandom_->i0);
        hash.addU32(seededRandom_->i1);
        hash.addU32(seededRandom_->i2);
    }
    hash.addBool(taskEnable_);
}

StateHash Engine::stateHash() const {
    StateHash hash;
    addStateHash(hash);
    return hash;
}

void Engine::drawSprites() {
    if (spriteContext_) pelSpriteDraw(spriteContext_);
}

void Engine::setRandomSeed(uint32_t seed) {
    std::free(seededRandom_);
    seed_ = seed;
    seededRandom_ = pelRandCreate(seed);
}

// Each piece is made only when missing, so a repeated call retries just what failed before.
void Engine::setupSubresources() {
    if (!spriteContext_) {
        sprite2CreateDeviceSet(&spriteBackend_, system_);
        spriteContext_ = pelSpriteCreateContext(&spriteBackend_);
        if (!spriteContext_) {
            // A failed context takes its device set down again and leaves spriteContext_ null,
            // which update and drawSprites skip.
            sprite2DestroyDeviceSet(&spriteBackend_);
            pelReport(PEL_REPORT_ERROR, u"Error: [%s] スプライトエンジンの作成に失敗しました",
                      "Engine::setupSubresources");
        }
    }
    if (!postEffect_ && postEffectFactory()) {
        postEffect_ = postEffectFactory()();
        // A post effect whose setup fails is dropped; a later call tries again.
        if (postEffect_ && !postEffect_->setup(system_)) postEffect_.reset();
    }
    if (!binaries_) binaries_ = std::make_unique<BinManager>();
}

void Engine::releaseSubresources() {
    if (binaries_) {
        binaries_->destroy();
        binaries_.reset();
    }
    postEffect_.reset();
    // The context goes before the device set it was created over.
    if (spriteContext_) {
        pelSpriteDestroyContext(spriteContext_);
        spriteContext_ = nullptr;
        sprite2DestroyDeviceSet(&spriteBackend_);
    }
}

void Engine::initPresentMargin(FramePacer& pacer) {
    // Frequency is in ticks per second, so ×6/1000 is 6 ms: 10,000,000 ticks/s gives 60,000 ticks.
    // Multiplying first keeps small frequencies from truncating to zero.
    pacer.setLateAllowance(pelTimerGetFrequency() * 6 / 1000);
}
