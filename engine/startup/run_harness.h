#pragma once
// The run harness of tests and CI (TESSERA_RUN_FRAMES, TESSERA_CAPTURE_DIR,
// TESSERA_CAPTURE_SPAN, TESSERA_STATE_HASH, TESSERA_SEED, TESSERA_SYNCTEST, TESSERA_UNPACED): it
// watches every engine run of the main loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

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
    // of the time. syncTestSeed: a seeded third of the frames is left undrawn and the heap is
    // padded by a seeded amount before every engine starts, so that what is drawn and where
    // things lie in memory differ from a run without it while the simulation must not. unpaced:
    // every engine runs under an UnpacedPacer (a network session keeps its own pace). Watches
    // the engines from construction to destruction.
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
    // Replaces the padding of the last engine run with blocks of seeded number and sizes.
    void padHeap();

    System& system_;
    platform::os::RunHarnessSettings settings_;
    uint32_t framesLeft_;
    std::u16string captureDirectory_;
    std::unique_ptr<StateHashLog> stateHashes_;
    uint32_t runs_ = 0;
    // The capture prefix of the current engine run, alive while it runs.
    std::u16string prefix_;
    // The sync test's generator (unset: no sync test) and the heap padding of the current run.
    std::optional<std::mt19937> syncTest_;
    std::vector<std::unique_ptr<char[]>> heapPadding_;
    UnpacedPacer unpacedPacer_;
};
