/*
 * Builds and runs one action match, in a fixed order of steps. setupResources starts the base
 * engine, makes the script contexts and opens or begins the replay. It then loads effects and runs
 * the system script, and only after that makes the bullets, stage, players, cameras and guides,
 * because later steps read what earlier ones stored. Each update picks one of three paths: the
 * controllers alone, a quiescent frame that moves one player, or a full world step; it then runs
 * the base update. draw lays out zero, one or two views from the draw targets. addStateHash writes
 * the quiescence, players, bullets, score tips and parameters into a hash in a fixed order.
 */
#include "engine/action/action_engine.h"

#include "effects/L3DEffectManager.h"
#include "effects/L3DEffectWork.h"
#include "engine/action/bullet_manager.h"
#include "engine/action/camera.h"
#include "engine/action/controller_brain.h"
#include "engine/action/guide.h"
#include "engine/action/lit_draw.h"
#include "engine/action/player.h"
#include "engine/action/stage.h"
#include "engine/config/config.h"
#include "engine/script/file.h"
#include "engine/script/script_vm.h"
#include "engine/script_engines/scripted_engine.h"
#include "engine/simulation/state_hash_parts.h"
#include "engine/simulation/world_draw.h"
#include "engine/system/controller_input.h"
#include "engine/system/controller_replay.h"
#include "engine/system/parameters.h"
#include "engine/system/system.h"
#include "framework/core/report.h"
#include "model3d/L3DObjectInstance.h"
#include "model3d/object/Da3dObject.h"
#include "platform/d3d9/api/device.h"
#include "render3d/L3DRenderer.h"

namespace kel {

namespace {

// The sound type of sound-effect groups (2 is voice).
constexpr uint32_t kSoundEffects = 1;

// Null and empty strings both give null, so a setup field left blank counts as absent in the later
// checks on drawSave, inputHistorySave, the brains and the player paths.
const char16_t* internedPath(ScriptVM& vm, const char16_t* text) {
    return text && text[0] ? vm.internPath(text) : nullptr;
}
const char16_t* internedName(ScriptVM& vm, const char16_t* text) {
    return text && text[0] ? vm.internName(text) : nullptr;
}

// Writes the value most significant byte first, four bytes in all; for example 0x01020304 appends
// the bytes 01 02 03 04.
void appendU32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The count comes first, so two lists with equal leading records but different lengths still hash
// apart; each condition list is counted the same way before its entries.
void addParameters(StateHash& hash, const std::vector<ParameterRecord>& records) {
    hash.addU32(static_cast<uint32_t>(records.size()));
    for (const ParameterRecord& r : records) {
        hash.addI32(r.value);
        hash.addI32(r.min);
        hash.addI32(r.max);
        hash.addFloat(r.range);
        hash.addU32(static_cast<uint32_t>(r.conditions.size()));
        for (const ParameterCondition& c : r.conditions) {
            hash.addI32(c.index);
            hash.addFloat(c.factor);
        }
        hash.addI32(r.conditionLimit);
        hash.addI32(r.flag);
    }
}

// The fields go in a fixed order, and reordering them changes every hash. Only the size of each
// sphere set's member list is hashed, not the members themselves.
void addPlayer(StateHash& hash, const Player& p) {
    addToHash(hash, p.position);
    addToHash(hash, p.rotation);
    // The six vectors in this order: speed, target, accel, bias, move, appliedMove.
    for (const FixedVec3* v : {&p.speed, &p.target, &p.accel, &p.bias, &p.move, &p.appliedMove})
        addToHash(hash, *v);
    hash.addU32(p.moveFlags);
    hash.addU32(p.moveResult);
    hash.addI32(p.angle);
    hash.addI32(p.trackAngle);
    addParameters(hash, p.parameters);
    hash.addBool(p.damaged);
    hash.addI32(p.damageAngle);
    addToHash(hash, p.centre);
    hash.addI32(p.cylinder.radius);
    hash.addI32(p.cylinder.top);
    hash.addI32(p.cylinder.bottom);
    for (const SphereSet* set : {&p.body, &p.attack}) {
        addToHash(hash, set->bounds.centre);
        hash.addI32(set->bounds.radius);
        hash.addU32(static_cast<uint32_t>(set->members.size()));
    }
    // Only whether an attack is armed is hashed, not which one; the controller block is added only
    // when the player has a controller.
    hash.addBool(p.armedAttack != nullptr);
    if (const Controller* c = p.controller()) {
        for (uint32_t i = 0; i < kControllerButtons; ++i) {
            hash.addBool(c->pressed[i]);
            hash.addBool(c->held[i]);
            hash.addBool(c->third[i]);
            hash.addFloat(c->analog[i]);
        }
    }
}

}  // namespace

Engine::Engine() : ::Engine(EngineKind::Action) {}

// Runs before the base engine's destructor, so system() is still reachable here for unloading the
// sound group and stopping the score tips through the effect manager.
Engine::~Engine() {
    for (ScriptObject& context : contexts_) context.release();
    systemParameters_.clear();
    playerParameterDefinitions_.clear();
    systemTask_.reset();
    unloadSystemCommonSe();
    ownLayer_.reset();
    scoretips_.stopAll(effectManager());
    scoretips_.sets.clear();
    for (std::unique_ptr<Guide>& guide : targetGuides_) guide.reset();
    generalGuide_.reset();
    for (std::unique_ptr<Camera>& camera : cameras_) camera.reset();
    for (std::unique_ptr<Player>& player : players_) player.reset();
    stage_.reset();
    bulletManager_.reset();
    replayReader_.reset();
}

void Engine::prepare(System& system, const EngineSetup& setup) {
    init(&system);
    ScriptVM& scripts = *vm();
    // Resetting first leaves any field not copied below at its default; for example, drawSaveSpan
    // stays at its default when there is no capture directory.
    setup_ = EngineSetup{};
    setup_.system = internedPath(scripts, setup.system);
    setup_.se = internedPath(scripts, setup.se);
    setup_.stage = internedPath(scripts, setup.stage);
    for (int32_t i = 0; i < kPlayerSlots; ++i) {
        setup_.players[i] = internedPath(scripts, setup.players[i]);
        setup_.controllers[i].device = setup.controllers[i].device;
        setup_.controllers[i].brain = internedPath(scripts, setup.controllers[i].brain);
        setup_.controllers[i].brainLevel = setup.controllers[i].brainLevel;
        setup_.drawTargets[i] = setup.drawTargets[i];
    }
    setup_.inputHistorySave = internedName(scripts, setup.inputHistorySave);
    setup_.inputHistoryReplay = internedName(scripts, setup.inputHistoryReplay);
    setup_.drawSave = internedPath(scripts, setup.drawSave);
    if (setup_.drawSave) setup_.drawSaveSpan = setup.drawSaveSpan;
}

void Engine::start() { setupResources(); }

void Engine::setupResources() {
    ::Engine::start();
    // Without a capture directory of its own the engine keeps whatever capture the run
    // harness set before the start.
    if (setup_.drawSave)
        setCapture(setup_.drawSave, static_cast<uint32_t>(std::max(setup_.drawSaveSpan, 0)));
    // The contexts must exist before the system script and the players use them. startReplay comes
    // before createPlayers, because makeController checks replayReader_, and the replay's seed is
    // set before the effects, the script and the players draw anything random.
    makeContexts();
    startReplay();
    loadEffects();
    startSystem();
    bulletManager_ = std::make_unique<BulletManager>(*this);
    stage_ = std::make_unique<Stage>();
    stage_->init(*this, setup_.stage);
    createPlayers();
    replayReader_.reset();
    // Controllers reporting kind 3 are cast to ControllerBrain and started here, only after every
    // player exists.
    for (const std::unique_ptr<Player>& player : players_)
        if (player && player->controller()->getKind() == 3)
            static_cast<ControllerBrain*>(player->controller())->start();
    startCameras();
    drawMode_ = 0;
    drawTargetIndex_.fill(kNoSlot);
    // Draw targets are listed in slot order. For example, both slots drawn gives {0, 1} with
    // drawMode_ 2; only slot 1 drawn gives {1, kNoSlot} with drawMode_ 1. The loop stops at the
    // first empty slot.
    for (int32_t slot = 0; slot < kPlayerSlots && players_[slot]; ++slot)
        if (setup_.drawTargets[slot]) drawTargetIndex_[drawMode_++] = slot;
    startGuides();
}

// A scripted camera for each drawn slot, a fixed one for the others.
void Engine::startCameras() {
    // Like createPlayers, this stops at the first empty slot, so a slot after a gap gets no camera
    // and camera() returns null for it.
    for (int32_t slot = 0; slot < kPlayerSlots && players_[slot]; ++slot) {
        if (setup_.drawTargets[slot]) {
            auto camera = std::make_unique<CameraPlayer>();
            camera->init(*this, slot);
            CameraPlayer& started = *camera;
            cameras_[slot] = std::move(camera);
            // start runs only once the camera is stored in cameras_, so anything it reaches
            // through camera(slot) already finds it.
            started.start();
        } else {
            cameras_[slot] = std::make_unique<CameraNone>();
            cameras_[slot]->init(*this, slot);
        }
    }
}

void Engine::updateCameras() {
    for (const std::unique_ptr<Camera>& camera : cameras_)
        if (camera) camera->update();
}

// The general guide has no slot. Target guides are indexed by draw-target index, not by slot,
// which matches the index that drawView uses for targetGuides_.
void Engine::startGuides() {
    generalGuide_ = std::make_unique<Guide>();
    generalGuide_->start(*this, kNoSlot);
    for (int32_t i = 0; i < drawMode_; ++i) {
        targetGuides_[i] = std::make_unique<Guide>();
        targetGuides_[i]->start(*this, drawTargetIndex_[i]);
    }
}

void Engine::updateGuides() {
    for (const std::unique_ptr<Guide>& guide : targetGuides_)
        if (guide) guide->update();
    if (generalGuide_) generalGuide_->update();
}

// The Common table has no delegate and every other table delegates to it, so the common natives
// can be reached from each context as well as its own natives.
void Engine::makeContexts() {
    ScriptVM& scripts = *vm();
    contexts_[0] = ScriptObject::newTableWithDelegate(scripts, nullptr);
    registerCommonNatives(contexts_[0]);
    for (uint32_t i = 1; i < kContextCount; ++i)
        contexts_[i] = ScriptObject::newTableWithDelegate(scripts, &contexts_[0]);
    registerCameraNatives(context(Context::Camera));
    registerCtrlNatives(context(Context::Ctrl));
    registerGlobalNatives(context(Context::Global));
    registerGuideNatives(context(Context::Guide));
    registerPlayerNatives(context(Context::Player));
    registerStageNatives(context(Context::Stage));
}

// Recording takes precedence: with a save name, any replay name is ignored. The header holds the
// version, then the seed, four bytes each.
void Engine::startReplay() {
    const uint32_t version = system()->config() ? system()->config()->gameVersion : 0;
    if (setup_.inputHistorySave) {
        recording_ = true;
        replayHeader_.clear();
        appendU32(replayHeader_, version);
        appendU32(replayHeader_, seed());
        return;
    }
    if (!setup_.inputHistoryReplay) return;
    replayReader_ = std::make_unique<File>();
    // If the file cannot be opened, no seed is read; makeController then sees isOpen() false and
    // falls back to live controllers.
    if (!replayReader_->create(setup_.inputHistoryReplay, PEL_FILE_MODE_READ, 0)) return;
    // A version mismatch is reported, but reading goes on and the seed that follows is still
    // applied.
    if (const uint32_t found = replayReader_->readU32(); found != version) {
        pelReport(PEL_REPORT_MESSAGE, u"Message: [%s] %ls: replay version %u found, %u expected",
                  "kel::Engine::setupResources", replayReader_->describe().c_str(), found, version);
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] リプレイデータのバージョンが異なります",
                  "kel::Engine::setupResources");
    }
    setRandomSeed(replayReader_->readU32());
}

void Engine::unloadSystemCommonSe() {
    if (!systemCommonSe_) return;
    const mirel::rcptr<L3DRenderer>& renderer = system()->renderer();
    if (renderer && renderer->seManager) renderer->seManager->UnloadGroup(systemCommonSe_);
    // Cleared even when no renderer or se manager could unload it, so later calls do nothing.
    systemCommonSe_ = nullptr;
}

L3DEffectManager* Engine::effectManager() const {
    const mirel::rcptr<L3DRenderer>& renderer = system()->renderer();
    return renderer ? renderer->effectManager.Get() : nullptr;
}

void Engine::clearRuntimeResources() {
    if (BulletManager* bullets = bulletManager()) bullets->removeAll();
    scoretips_.stopAll(effectManager());
}

// Everything from an earlier run is torn down first, so this can run again. The score tips are
// stopped before their sets are cleared, and the own layer exists before the script starts, so the
// sprite natives always have a layer.
void Engine::startSystem() {
    scoretips_.stopAll(effectManager());
    scoretips_.sets.clear();
    unloadSystemCommonSe();
    systemTask_.reset();
    ownLayer_.reset();
    singleView_ = false;
    systemParameters_.clear();
    playerParameterDefinitions_.clear();
    releaseSubresources();
    setupSubresources();
    ownLayer_ = std::make_unique<SpriteRectLayer>();
    ownLayer_->init(system());
    systemCommonSe_ =
        Da3dObject::loadProperties(*system(), u"systemCommon", u"", kSoundEffects, setup_.se);
    systemTask_ = std::make_unique<ScriptTask>(*vm(), context(Context::Global));
    systemTask_->runFile(setup_.system, u"main", this, this);
}

std::unique_ptr<Controller> Engine::makeController(int32_t slot) {
    // Controllers are told to record their buttons only while a replay is being saved.
    const uint32_t kind = recording_ ? CONTROLLER_RECORD_BUTTONS : CONTROLLER_RECORD_NONE;
    const ControllerSetup& entry = setup_.controllers[slot];
    // An open replay takes precedence over the setup. Outside a replay, a device wins over a
    // brain, and a slot with neither gets a ControllerNone.
    if (replayReader_ && replayReader_->isOpen()) {
        auto replay = std::make_unique<ControllerReplay>(*replayReader_);
        // A brain that played live runs again, so that its random draws and parameter writes
        // happen as they did; its buttons come from the replay.
        if (entry.device || !entry.brain) return replay;
        auto brain =
            std::make_unique<ControllerBrain>(kind, *this, entry.brain, entry.brainLevel, slot);
        brain->replayButtonsFrom(std::move(replay));
        return brain;
    }
    if (entry.device)
        return std::make_unique<ControllerInput>(
            kind, system()->controllerSlot(static_cast<uint32_t>(slot)));
    if (entry.brain)
        return std::make_unique<ControllerBrain>(kind, *this, entry.brain, entry.brainLevel, slot);
    return std::make_unique<ControllerNone>(kind);
}

void Engine::createPlayers() {
    // Slots are filled in order up to the first one without a player path; the controller is made
    // first because init takes ownership of it.
    for (int32_t slot = 0; slot < kPlayerSlots && setup_.players[slot]; ++slot) {
        std::unique_ptr<Controller> controller = makeController(slot);
        players_[slot] = std::make_unique<Player>();
        players_[slot]->init(stage_->playerStartAngle[slot], *this, slot, setup_.players[slot],
                             std::move(controller), stage_->playerStart[slot]);
    }
}

Player* Engine::player(int32_t slot) const {
    // Any slot outside 0..kPlayerSlots-1, including kNoSlot, gives null rather than indexing out
    // of range.
    return slot >= 0 && slot < kPlayerSlots ? players_[slot].get() : nullptr;
}

Camera* Engine::camera(int32_t slot) const {
    return slot >= 0 && slot < kPlayerSlots ? cameras_[slot].get() : nullptr;
}

Controller* Engine::controller(uint32_t slot) const {
    const Player* owner = player(static_cast<int32_t>(slot));
    return owner ? owner->controller() : nullptr;
}

void Engine::update() {
    if (systemTask_) systemTask_->update();
    // With tasks disabled, only the controllers refresh, so input stays current while nothing
    // moves.
    if (!taskEnable()) {
        for (const std::unique_ptr<Player>& player : players_)
            if (player) player->controller()->refresh();
    } else if (owner_ != kNoSlot) {
        updateQuiescent();
    } else if (requestedOwner_ != kNoSlot && requestedFrames_ > 0) {
        owner_ = requestedOwner_;
        framesLeft_ = requestedFrames_;
        holdPlayingEffects(static_cast<uint32_t>(framesLeft_));
        updateQuiescent();
    } else {
        requestedOwner_ = kNoSlot;
        requestedFrames_ = 0;
        updateWorld();
    }
    ::Engine::update();
    // writeReplay clears recording_, so the file is written only once even if the exit request
    // persists.
    if (exitRequested() && recording_) writeReplay();
}

void Engine::holdPlayingEffects(uint32_t frames) {
    L3DEffectManager* effects = effectManager();
    if (!effects) return;
    // Only effects in the active list at this moment are held; effects started during the
    // quiescence play normally.
    for (L3D_EFFECT_WORKROOT* root = effects->active; root; root = root->next) {
        root->holdFlags = L3DEffectHoldStill | L3DEffectHoldHidden;
        root->holdCounter = frames;
    }
}

void Engine::clipMoves() {
    for (const std::unique_ptr<Player>& player : players_)
        if (player) player->clipMoveToBox(stage_->moveBox);
}

void Engine::updateWorld() {
    stage_->update();
    for (const std::unique_ptr<Player>& player : players_)
        if (player) player->update();
    // Clipping runs both before and after the separation, so pushing the players apart cannot
    // leave either outside the move box; postUpdate sees the clipped positions.
    clipMoves();
    // The separation runs only when both slot 0 and slot 1 hold a player.
    if (players_[0] && players_[1]) separatePlayers(*players_[0], *players_[1]);
    clipMoves();
    for (const std::unique_ptr<Player>& player : players_)
        if (player) player->postUpdate();
    updateHits();
    updateCameras();
    updateGuides();
    Player* const players[kPlayerSlots] = {players_[0].get(), players_[1].get()};
    updateScoretips(scoretips_, players, effectManager());
}

void Engine::updateHits() {
    // Every ordered pair is checked, so each player tests its attack against the other; armed
    // attacks are resolved before the bullets move.
    for (const std::unique_ptr<Player>& attacker : players_)
        for (const std::unique_ptr<Player>& victim : players_)
            if (attacker && victim && attacker != victim) attacker->checkAttack(*victim);
    bulletManager_->update();
    bulletManager_->checkBox(stage_->bulletBox);
    for (const std::unique_ptr<Player>& player : players_)
        if (player) bulletManager_->checkPlayer(*player);
    bulletManager_->checkErosion();
}

// Only the owner moves and is clipped; the stage, the other player, hits and bullets stand still,
// while cameras and guides still update.
void Engine::updateQuiescent() {
    if (Player* owner = player(owner_)) {
        owner->update();
        owner->clipMoveToBox(stage_->moveBox);
        owner->postUpdate();
    }
    updateCameras();
    updateGuides();
    // With 30 frames, the starting update leaves 29 and the 30th quiescent update reaches 0 and
    // ends it.
    if (--framesLeft_ <= 0) {
        owner_ = kNoSlot;
        framesLeft_ = 0;
    }
    // Requests made during quiescence are discarded here rather than queued.
    requestedOwner_ = kNoSlot;
    requestedFrames_ = 0;
}

// The stored header comes first, then each present player's controller appends its data in slot
// order.
void Engine::writeReplay() {
    recording_ = false;
    std::string bytes = replayHeader_;
    for (const std::unique_ptr<Player>& player : players_)
        if (player) player->controller()->writeReplay(bytes);
    saveWholeFile(setup_.inputHistorySave, bytes);
}

void Engine::draw() {
    drawViews();
    if (generalGuide_) generalGuide_->drawLayer();
    if (ownLayer_) ownLayer_->draw();
}

void Engine::drawViews() {
    // Single-view mode turns two targets into one full view of the first target.
    if (drawMode_ == 1 || (drawMode_ == 2 && singleView_)) {
        drawView(1, 0);
        return;
    }
    if (drawMode_ != 2) return;
    platform::d3d9::IDirect3DDevice9* device = system()->device().device();
    if (!device) return;
    platform::d3d9::D3DVIEWPORT9 original{};
    device->GetViewport(&original);
    platform::d3d9::D3DVIEWPORT9 half = original;
    // For example, a 1280-wide viewport gives two 640-wide views, the second at X 640.
    half.Width = original.Width / 2;
    device->SetViewport(&half);
    drawView(2, 0);
    half.X = half.Width;
    device->SetViewport(&half);
    drawView(2, 1);
    device->SetViewport(&original);
}

void Engine::drawView(int32_t kind, int32_t index) {
    const mirel::rcptr<L3DRenderer>& renderer = system()->renderer();
    platform::d3d9::IDirect3DDevice9* device = system()->device().device();
    // Without a camera for the target, the previous view and projection stay in the renderer.
    Camera* camera = this->camera(drawTargetIndex_[index]);
    if (renderer && camera)
        renderer->SetViewProjection(camera->view(), camera->projectionFor(kind));
    if (owner_ != kNoSlot && device)
        device->Clear(0, nullptr, platform::d3d9::D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    if (renderer) {
        drawPlayers(*renderer);
        bulletManager_->draw(*renderer, stage_->lightDirection, stage_->lightColor,
                             stage_->ambientColor);
        drawScoretips(*renderer);
        if (owner_ == kNoSlot) drawStage(*renderer);
        if (renderer->effectManager) renderer->effectManager->Draw(0);
        renderer->DrawZsd();
    }
    if (targetGuides_[index]) targetGuides_[index]->drawLayer();
}

// Each player under the stage's light, then its shadow on the floor of the move box.
void Engine::drawPlayers(L3DRenderer& renderer) {
    for (const std::unique_ptr<Player>& player : players_) {
        if (!player) continue;
        player->draw(renderer, stage_->lightDirection, stage_->lightColor, stage_->ambientColor);
        drawShadow(renderer, stage_->shadow, stage_->moveBox.min.y, player->position);
    }
}

void Engine::drawScoretips(L3DRenderer& renderer) {
    setLightDirection(renderer, stage_->lightDirection);
    // Only the first active[t] tips of each slot are drawn; the rest of the array is ignored.
    for (ScoretipSet& set : scoretips_.sets)
        for (int32_t t = 0; t < kPlayerSlots; ++t)
            for (int32_t i = 0; i < set.active[t]; ++i)
                drawLitInstance(renderer, set.tips[t][static_cast<size_t>(i)].object.instance.Get(),
                                stage_->lightColor, stage_->ambientColor);
}

// Only the stage is fogged: linear between near and far, the renderer's fog flag cleared after
// it. A fog whose far equals its near has no range and is left off.
void Engine::drawStage(L3DRenderer& renderer) {
    const Fog& fog = stage_->fog;
    const float span = fog.farDistance - fog.nearDistance;
    if (fog.enabled && span != 0.0f) {
        renderer.fogEnable = 1;
        // For example, near 100 and far 500 give span 400, params 0.0025 negated and 1.25, so
        // far/span − distance/span runs from 1 at distance 100 to 0 at 500.
        renderer.fogParams[0] = -1.0f / span;
        renderer.fogParams[1] = fog.farDistance / span;
        renderer.SetFogColor(fog.color.red, fog.color.green, fog.color.blue);
    } else {
        renderer.fogEnable = 0;
    }
    setLightDirection(renderer, stage_->lightDirection);
    drawLitInstance(renderer, stage_->model().instance.Get(), stage_->lightColor,
                    stage_->ambientColor);
    renderer.fogEnable = 0;
}

// Each section is opened by name, and the order of what follows matters to the result. A presence
// flag per slot makes an empty slot hash differently from a filled one, and only active score tips
// are included.
void Engine::addStateHash(StateHash& hash) const {
    ::Engine::addStateHash(hash);
    hash.begin("kel.quiescence");
    hash.addI32(owner_);
    hash.addI32(framesLeft_);
    hash.addI32(requestedOwner_);
    hash.addI32(requestedFrames_);
    hash.begin("kel.players");
    for (const std::unique_ptr<Player>& player : players_) {
        hash.addBool(player != nullptr);
        if (player) addPlayer(hash, *player);
    }
    hash.begin("kel.bullets");
    if (bulletManager_) bulletManager_->addStateHash(hash);
    hash.begin("kel.scoretips");
    hash.addU32(static_cast<uint32_t>(scoretips_.sets.size()));
    for (const ScoretipSet& set : scoretips_.sets) {
        for (int32_t t = 0; t < kPlayerSlots; ++t) {
            hash.addI32(set.active[t]);
            for (int32_t i = 0; i < set.active[t]; ++i) {
                const Scoretip& tip = set.tips[t][static_cast<size_t>(i)];
                addToHash(hash, tip.position);
                addToHash(hash, tip.velocity);
                hash.addI32(tip.state);
                hash.addI32(tip.frame);
            }
        }
    }
    hash.begin("kel.parameters");
    addParameters(hash, systemParameters_);
    hash.addU32(static_cast<uint32_t>(playerParameterDefinitions_.size()));
    for (const ParameterDefinition& d : playerParameterDefinitions_) {
        hash.addI32(d.initial);
        hash.addI32(d.min);
        hash.addI32(d.max);
        hash.addI32(d.flag);
    }
}

Engine* callingKelEngine(HSQUIRRELVM vm) { return dynamic_cast<Engine*>(callingEngine(vm)); }

}  // namespace kel
