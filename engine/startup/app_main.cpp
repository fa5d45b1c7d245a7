/*
 * Runs one game from start-up to teardown. AppMain calls appInit and runs the main loop under an
 * optional test harness, then calls shutdown whether or not that succeeded and picks the exit
 * code. A fatal report routed through appReportExitHook sets the shared fatalReported flag and
 * throws LExceptGame, so control unwinds into AppMain and still reaches shutdown.
 */
#include "engine/startup/app_main.h"

#include <memory>

#include "engine/config/config.h"
#include "engine/main_loop.h"
#include "engine/script_engines/engine_switch.h"
#include "engine/startup/app_state.h"
#include "engine/startup/run_harness.h"
#include "engine/system/system.h"
#include "framework/core/report.h"
#include "net/net.h"
#include "platform/os/run_harness.h"
#include "render3d/diagnostics/LExceptGame.h"

namespace {

// The harness of tests and CI, when the environment asks for it.
std::unique_ptr<RunHarness> startHarness(System& system) {
    const platform::os::RunHarnessSettings settings = platform::os::runHarnessSettings();
    if (!settings.active()) return nullptr;
    return std::make_unique<RunHarness>(system, settings);
}

void runGame(System& system) {
    // The harness lives for the whole main loop, and its destructor unregisters it as the engines'
    // run observer.
    const std::unique_ptr<RunHarness> harness = startHarness(system);
    prepareNextSimpleEngine(system, u"start");
    runMainLoop(system);
}

}  // namespace

void appReportExitHook(int32_t level) {
    if (level != PEL_REPORT_ERROR) return;
    appState().fatalReported = true;
    throw LExceptGame();
}

int AppMain() {
    AppState& state = appState();
    state.fatalReported = false;
    try {
        if (appInit()) {
            runGame(*state.system);
            state.config->exitCode = 0;
        }
    } catch (const LExceptGame&) {
        // The fatal report has been logged and shown already.
    } catch (...) {
        pelReport(PEL_REPORT_WARNING, u"Warning: [%s] メモリが不足しています。", "AppMain");
    }
    // This is read before shutdown deletes the Config, and it is 1 when appInit never made one.
    const int exitCode = state.config ? state.config->exitCode : 1;
    try {
        shutdown();
    } catch (...) {
    }
    // A fatal report raised during shutdown itself still turns the result into 1.
    return state.fatalReported ? 1 : exitCode;
}
