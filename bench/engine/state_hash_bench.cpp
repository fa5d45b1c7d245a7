// The state hash's share of a frame: the packaged demo run headless in this process, from its
// start through the title's idle time-out to the end of the attract duel, once writing every
// frame's state hash (TESSERA_STATE_HASH) and once without. The main thread's clock moves only
// when the frame loop sleeps, so no frame is late: every frame is drawn and none waits for
// the real time, and the runs measure the frames' work alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/time_against.h"
#include "engine/startup/app_main.h"
#include "foundation/DApplication.h"
#include "foundation/imagefile/image_file.h"
#include "pixelconv/math_tables.h"
#include "pixelconv/ycbcr_tables.h"
#include "platform/os/clock.h"
#include "tests/engine/startup/settings_fixture.h"

namespace {

// The splash (130 frames), the title's idle time-out (600) and the attract duel (600 at most).
constexpr int kFrames = 1330;

// The manual clock for the main thread; other threads (the sound mixer's) sleep for real
// without moving it.
class FrameLoopClock final : public platform::os::Clock {
public:
    uint32_t milliseconds() override { return clock_.milliseconds(); }
    uint64_t counter() override { return clock_.counter(); }
    uint64_t counterFrequency() override { return clock_.counterFrequency(); }
    void sleep(uint32_t milliseconds) override {
        if (std::this_thread::get_id() == mainThread_)
            clock_.sleep(milliseconds);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds ? milliseconds : 1));
    }

private:
    platform::os::ManualClock clock_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
};

// A home of the run's own under the system's temporary folder: user data, settings for a window
// of 640 x 480 (as the demo's tests run it) and the single-instance lock.
std::filesystem::path makeHome() {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / "tessera-bench-engine";
    std::filesystem::remove_all(home);
    for (const char* folder : {"data", "config", "run"})
        std::filesystem::create_directories(home / folder);
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    tessera::test::writeWindowSettings((home / "data/TesseraDemo/tessera.ini").string(), 640, 480);
    return home;
}

// One run of the demo as main runs it, its state hashes written to `hashes` (empty: none).
void runDemo(const std::filesystem::path& home, const std::string& hashes) {
    if (hashes.empty())
        unsetenv("TESSERA_STATE_HASH");
    else
        setenv("TESSERA_STATE_HASH", hashes.c_str(), 1);
    std::filesystem::remove(hashes.empty() ? home / "none" : std::filesystem::path(hashes));
    FrameLoopClock clock;
    platform::os::setClock(&clock);
    {
        mirel::DApplication application;
        if (application.Init(nullptr, 10)) {
            mirel::DApplication::SetCurrent(&application);
            if (AppMain() != 0) std::fprintf(stderr, "bench_engine: the demo did not end well\n");
            mirel::DApplication::SetCurrent(nullptr);
        }
    }
    platform::os::setClock(nullptr);
}

void BM_DemoFramesWithStateHashAgainstWithout(benchmark::State& state) {
    mirel::DMathInitTables();
    mirel::DimgInitYCbCrTables();
    mirel::_DSusieInit();
    const std::filesystem::path home = makeHome();
    setenv("TESSERA_HEADLESS", "1", 1);
    setenv("TESSERA_PROGRAM_DIR", TESSERA_DEMO_GAME_DIR, 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("TESSERA_RUN_FRAMES", std::to_string(kFrames).c_str(), 1);
    setenv("TESSERA_SEED", "5", 1);
    // One raster thread: frames that wait for workers on busy processors would measure the
    // machine's load rather than the frames' work.
    setenv("TESSERA_THREADS", "1", 1);
    const std::string hashes = (home / "hashes.txt").string();
    tessera::bench::timeAgainst(
        state, [&] { runDemo(home, hashes); }, [&] { runDemo(home, ""); }, "withoutHashUs");
    state.counters["frames"] = kFrames;
    mirel::DSusieTerm();
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_DemoFramesWithStateHashAgainstWithout)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
