#pragma once
// An AI brain: a script in the engine's ctrl context that writes 16 analog values each frame,
// turned into the button planes as a held stick or button would be.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/script/script_vm.h"
#include "engine/system/controller.h"
#include "engine/system/controller_replay.h"

namespace kel {

class Engine;

class ControllerBrain : public Controller {
public:
    ControllerBrain(uint32_t recordingKind, Engine& engine, const char16_t* brain,
                    int32_t brainLevel, int32_t slot);
    ~ControllerBrain() override;

    uint32_t getKind() const override { return 3; }
    // While the engine's tasks are enabled: the values cleared, the brain resumed, then
    // held = value >= 0.5, pressed = held now but not before, special = from below 0.01 to
    // above 0.99 in one frame. Otherwise the planes keep their values. When a replay is played
    // its recorded buttons then replace the planes. Records last.
    void refresh() override;
    // Releases the previous task, forgets the previous frame and runs the brain's "main".
    void start();
    // The value of a button for the current refresh (the native checks the button).
    void setValue(int32_t button, float value) { analog[button] = value; }
    // Played back: the brain still runs as in live play (its random draws and parameter
    // writes keep the engine as it was), but the buttons come from the replay.
    void replayButtonsFrom(std::unique_ptr<ControllerReplay> replay) {
        replay_ = std::move(replay);
    }

    Engine& engine() const { return *engine_; }
    int32_t brainLevel() const { return brainLevel_; }
    int32_t slot() const { return slot_; }
    ScriptTask* task() const { return task_.get(); }

private:
    void think();

    Engine* engine_;
    const char16_t* brain_;
    int32_t brainLevel_;
    int32_t slot_;
    std::array<bool, kControllerButtons> previousHeld_{};
    std::array<float, kControllerButtons> previousAnalog_{};
    std::unique_ptr<ScriptTask> task_;
    std::unique_ptr<ControllerReplay> replay_;
};

}  // namespace kel
