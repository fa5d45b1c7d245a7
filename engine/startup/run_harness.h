#pragma once
// The run harness of tests and CI (TESSERA_RUN_FRAMES, TESSERA_CAPTURE_DIR,
// TESSERA_CAPTURE_SPAN, TESSERA_STATE_HASH, TESSERA_SEED): it watches every engine run of the
// main loop.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/startup/state_hash_log.h"
#include "platform/os/run_harness.h"

class System;

class RunHarness final : public EngineRunObserver {
public:
    // settings.frames: the run ends normally after that many frames in all (0: never).
    // captureDirectory: every engine run i captures into "<directory>/run<i>-<n>.bmp" (empty:
    // no captures), every (captureSpan + 1)-th frame. stateHashFile: every frame's state hash
    // is appended to it as a line (empty: none). seed: every engine takes it offline in place
    // of the time. Watches the engines from construction to destruction.
    RunHarness(System& system, const platform::os::RunHarnessSettings& settings);
    ~RunHarness() override;
    RunHarness(const RunHarness&) = delete;
    RunHarness& operator=(const RunHarness&) = delete;

    void runStarting(Engine& engine) override;
    void frameUpdated(Engine& engine) override;
    // After the last frame: the running engine's exit flag is set and a recorded next engine
    // is dropped, so the main loop ends as if the game had ended.
    void frameEnded(Engine& engine) override;

private:
    System& system_;
    platform::os::RunHarnessSettings settings_;
    uint32_t framesLeft_;
    std::u16string captureDirectory_;
    std::unique_ptr<StateHashLog> stateHashes_;
    uint32_t runs_ = 0;
    // The capture prefix of the current engine run, alive while it runs.
    std::u16string prefix_;
};
