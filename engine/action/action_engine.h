#pragma once
// The action engine: two players driven by controllers (a device, a replay or an AI brain), a
// stage, parameters, and the system script that runs the match; the match can be recorded to a
// replay file and played back from one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/scoretips.h"
#include "engine/action/setup/engine_setup.h"
#include "engine/action/setup/parameters.h"
#include "engine/engine.h"
#include "engine/script_engines/runtime_resource_host.h"
#include "engine/script_engines/shared_native_host.h"
#include "engine/spriterect/sprite_rect_natives.h"
#include "sound/LSeManager.h"

class Controller;
class L3DRenderer;
class File;
class ScriptTask;

namespace kel {

class BulletManager;
class Camera;
class Guide;
class Player;
class Stage;

// The script contexts, in the order they are made and filled.
enum class Context : uint32_t { Common, Camera, Ctrl, Global, Guide, Player, Stage, Count };
inline constexpr uint32_t kContextCount = static_cast<uint32_t>(Context::Count);

class Engine : public ::Engine,
               public SpriteRectHost,
               public SharedNativeHost,
               public RuntimeResourceHost {
public:
    Engine();
    // Contexts, parameters, the system task, the players, the stage, the replay file, then the
    // base engine.
    ~Engine() override;

    // Binds the System (Engine::init) and copies the setup, its strings interned in this
    // engine's VM: the directories as paths, the replay names as names; an empty string stays
    // null, and the capture interval is taken only with a capture directory.
    void prepare(System& system, const EngineSetup& setup);

    // The start: setupResources.
    void start() override;
    void setupResources();
    // The engine's own parts afresh: parameters, single view, the sprite subresources, then
    // the system script "main" of the system directory in the global context.
    void startSystem();
    // The system script, then the controllers alone while the tasks are disabled, else the
    // quiescent or the normal world update; the sprites; the replay file at the exit.
    void update() override;
    // No 3D view (draw mode 0), one full view, or two views side by side in the two halves of
    // the viewport (restored afterwards); one full view in single-view mode.
    void draw() override;
    void addStateHash(StateHash& hash) const override;
    // Every bullet and every score tip in flight.
    void clearRuntimeResources() override;

    // The layer the sprite natives work on: the running guide's while a guide script runs,
    // else the engine's own.
    SpriteRectLayer* spriteRectLayer() override {
        return activeLayer_ ? activeLayer_ : ownLayer_.get();
    }
    // Makes a layer the natives' one for as long as it lives.
    class ActiveLayer {
    public:
        ActiveLayer(Engine& engine, SpriteRectLayer* layer)
            : engine_(engine), previous_(engine.activeLayer_) {
            engine.activeLayer_ = layer;
        }
        ~ActiveLayer() { engine_.activeLayer_ = previous_; }
        ActiveLayer(const ActiveLayer&) = delete;
        ActiveLayer& operator=(const ActiveLayer&) = delete;

    private:
        Engine& engine_;
        SpriteRectLayer* previous_;
    };
    // The shared natives' view: the slot's controller (0 or 1), and the system directory as
    // the music directory.
    Controller* controller(uint32_t player) const override;
    const char16_t* musicDirectory() const override { return setup_.system; }

    SpriteRectLayer* ownLayer() const { return ownLayer_.get(); }
    Guide* generalGuide() const { return generalGuide_.get(); }
    Guide* targetGuide(int32_t index) const { return targetGuides_[index].get(); }

    const EngineSetup& setup() const { return setup_; }
    const ScriptObject& context(Context context) const {
        return contexts_[static_cast<uint32_t>(context)];
    }
    Player* player(int32_t slot) const;
    Stage* stage() const { return stage_.get(); }
    // The camera of a slot (null when the slot is empty).
    Camera* camera(int32_t slot) const;
    BulletManager* bulletManager() const { return bulletManager_.get(); }
    ScriptTask* systemTask() const { return systemTask_.get(); }
    // The sound-effect group "systemCommon" of the se directory; null without its file.
    mirel::LSeManager::_GROUPINFO* systemCommonSe() const { return systemCommonSe_; }

    EffectKeyTable& scoretips() { return scoretips_; }
    // The renderer's effect manager, or null.
    L3DEffectManager* effectManager() const;
    std::vector<ParameterRecord>& systemParameters() { return systemParameters_; }
    std::vector<ParameterDefinition>& playerParameterDefinitions() {
        return playerParameterDefinitions_;
    }

    // Draw targets: the slots drawn through their own camera, in slot order (kNoSlot left
    // over), and how many there are.
    int32_t drawMode() const { return drawMode_; }
    int32_t drawTargetIndex(int32_t index) const { return drawTargetIndex_[index]; }
    bool singleView() const { return singleView_; }
    void setSingleView(bool single) { singleView_ = single; }

    // Quiescence: only the owner moves for a number of frames.
    void requestQuiescence(int32_t slot, int32_t frames) {
        requestedOwner_ = slot;
        requestedFrames_ = frames;
    }
    int32_t quiescenceOwner() const { return owner_; }
    int32_t quiescenceFramesLeft() const { return framesLeft_; }
    int32_t requestedQuiescenceOwner() const { return requestedOwner_; }

protected:
    // One view of a draw target: kind 1 full, 2 a half; index into the draw targets. During
    // quiescence the colour target is first cleared to opaque black (depth kept) and the stage
    // is left out. The players with their shadows, the score tips, the stage and the effects
    // are drawn, and the depth-sorted pass is flushed at the end.
    virtual void drawView(int32_t kind, int32_t index);

private:
    void makeContexts();
    void startReplay();
    // The definition "effect/effdef" and the data "effect/effdata" of the system directory
    // (both optional); with the data, the sound-effect groups of the stage for its events.
    void loadEffects();
    void createPlayers();
    std::unique_ptr<Controller> makeController(int32_t slot);
    void updateWorld();
    // Armed attacks, then the bullets: their update and their checks against the bullet box,
    // each player and each other.
    void updateHits();
    void updateQuiescent();
    void clipMoves();
    // Every effect playing now stands still and is hidden for that many frames.
    void holdPlayingEffects(uint32_t frames);
    void writeReplay();
    void unloadSystemCommonSe();
    void startCameras();
    void updateCameras();
    void startGuides();
    void drawViews();
    void drawPlayers(L3DRenderer& renderer);
    void drawScoretips(L3DRenderer& renderer);
    void drawStage(L3DRenderer& renderer);
    void updateGuides();

    EngineSetup setup_;
    std::array<ScriptObject, kContextCount> contexts_;
    std::unique_ptr<File> replayReader_;
    bool recording_ = false;
    std::string replayHeader_;
    std::unique_ptr<BulletManager> bulletManager_;
    std::unique_ptr<Stage> stage_;
    std::array<std::unique_ptr<Player>, kPlayerSlots> players_;
    std::array<std::unique_ptr<Camera>, kPlayerSlots> cameras_;
    std::unique_ptr<ScriptTask> systemTask_;
    mirel::LSeManager::_GROUPINFO* systemCommonSe_ = nullptr;
    std::unique_ptr<SpriteRectLayer> ownLayer_;
    EffectKeyTable scoretips_;
    SpriteRectLayer* activeLayer_ = nullptr;
    std::unique_ptr<Guide> generalGuide_;
    std::array<std::unique_ptr<Guide>, kPlayerSlots> targetGuides_;
    std::vector<ParameterRecord> systemParameters_;
    std::vector<ParameterDefinition> playerParameterDefinitions_;
    int32_t drawMode_ = 0;
    std::array<int32_t, kPlayerSlots> drawTargetIndex_{kNoSlot, kNoSlot};
    bool singleView_ = false;
    int32_t owner_ = kNoSlot;
    int32_t framesLeft_ = 0;
    int32_t requestedOwner_ = kNoSlot;
    int32_t requestedFrames_ = 0;
};

// The calling task's action engine, or null for a VM of another engine kind.
Engine* callingKelEngine(HSQUIRRELVM vm);

// The natives of each context (contexts.cpp and the natives' files).
void registerCommonNatives(const ScriptObject& table);
void registerCameraNatives(const ScriptObject& table);
void registerCtrlNatives(const ScriptObject& table);
void registerGlobalNatives(const ScriptObject& table);
void registerGuideNatives(const ScriptObject& table);
// The player context: the player natives and, at their places, the attack and bullet natives.
void registerPlayerNatives(const ScriptObject& table);
void registerStageNatives(const ScriptObject& table);

// "bulletGetReport" (slot) of the ctrl context: {"count", "data"} of the slot's report.
ScriptObject bulletGetReport(HSQUIRRELVM vm, int32_t slot);

// Hands "globalPrepareNextKelEngine" to the script engines' switch natives; start-up calls it
// once before any engine runs.
void registerEngineModule();

}  // namespace kel
