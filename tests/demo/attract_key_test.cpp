// The demo run in this process over a fake keyboard, as a player meets the attract sequence:
// a press during the attract duel, or during the yard's tour at its end, ends the sequence at
// once and brings the title back, the recording of the duel kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/startup/app_main.h"
#include "engine/system/system.h"
#include "foundation/DApplication.h"
#include "foundation/imagefile/image_file.h"
#include "framework/msw/window.h"
#include "pixelconv/math_tables.h"
#include "pixelconv/ycbcr_tables.h"
#include "platform/input/fake_input_backend.h"
#include "tests/demo/demo_run.h"
#include "tests/engine/startup/settings_fixture.h"

namespace tessera::test {
namespace {

// The keyboard's Z, the demo's choose key.
constexpr size_t kKeyZ = 0x2C;
// Frames into the attract duel before the press.
constexpr int kPressAt = 90;
// Frames of the title after the press before the test ends the run.
constexpr int kTitleFrames = 30;

// Presses Z in the given engine run (counted from 1) and ends the run a little into the engine
// that follows it, which it records. The engines run unpaced: the keyboard is read once a
// frame, whatever the clock says.
class PressDuringAttract final : public EngineRunObserver {
public:
    PressDuringAttract(std::shared_ptr<platform::input::FakeInput> input, size_t pressedRun)
        : input_(std::move(input)), pressedRun_(pressedRun) {}

    void runStarting(Engine& engine) override {
        kinds.push_back(engine.kind());
        frames.push_back(0);
        // The keyboard reads only while the main window has the focus; a headless window's
        // devices are bound to its record.
        input_->focusWindow = engine.system()->window();
        engine.setPacer(&pacer_);
    }
    void frameUpdated(Engine&) override {
        const int frame = ++frames.back();
        if (kinds.size() != pressedRun_) return;
        if (frame == kPressAt) input_->pressKey(kKeyZ);
        if (frame == kPressAt + 2) input_->releaseKey(kKeyZ);
    }
    void frameEnded(Engine& engine) override {
        if (kinds.size() <= pressedRun_ || frames.back() < kTitleFrames) return;
        engine.requestExit();
        delete engine.system()->nextEngine();
        engine.system()->setNextEngine(nullptr);
    }

    std::vector<EngineKind> kinds;
    std::vector<int> frames;

private:
    std::shared_ptr<platform::input::FakeInput> input_;
    size_t pressedRun_;
    UnpacedPacer pacer_;
};

// Starts the demo and presses Z in the last of the engine runs `pressedIn` lists (the ones the
// run goes through up to the press); the title must follow it at once.
void pressDuringAttract(const std::vector<EngineKind>& pressedIn) {
    TempDir home;
    std::filesystem::create_directories(demoDataFolder(home));
    writeWindowSettings(demoDataFolder(home) + "/tessera.ini", 640, 480);
    std::filesystem::create_directories(home.file("config"));
    std::filesystem::create_directories(home.file("run"));
    std::filesystem::permissions(home.file("run"), std::filesystem::perms::owner_all);
    setenv("TESSERA_HEADLESS", "1", 1);
    setenv("TESSERA_PROGRAM_DIR", std::getenv("TESSERA_DEMO_GAME_DIR"), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.file("run").c_str(), 1);

    auto input = std::make_shared<platform::input::FakeInput>();
    platform::input::setDirectInput8CreateOverride(
        [input](platform::input::DWORD) { return platform::input::createFakeDirectInput(input); });
    PressDuringAttract observer(input, pressedIn.size());
    Engine::setRunObserver(&observer);
    mirel::DMathInitTables();
    mirel::DimgInitYCbCrTables();
    mirel::_DSusieInit();
    int exitCode = -1;
    {
        mirel::DApplication application;
        ASSERT_TRUE(application.Init(nullptr, 10));
        mirel::DApplication::SetCurrent(&application);
        exitCode = AppMain();
        mirel::DApplication::SetCurrent(nullptr);
    }
    mirel::DSusieTerm();
    Engine::setRunObserver(nullptr);
    platform::input::setDirectInput8CreateOverride({});

    EXPECT_EQ(exitCode, 0);
    std::vector<EngineKind> expected = pressedIn;
    expected.push_back(EngineKind::Basic);
    ASSERT_EQ(observer.kinds, expected);
    EXPECT_GE(observer.frames[1], 1800) << "the title waits 30 seconds for a press";
    // The run pressed in ends in the frame after the one the press is read in.
    EXPECT_LE(observer.frames[pressedIn.size() - 1], kPressAt + 2);
    EXPECT_GT(readFileBytes(demoDataFolder(home) + "/attract.rep").size(), 8u);
}

// The splash, the title and the attract duel.
TEST(DemoAttractPress, InTheDuelBringsTheTitleBackAtOnceAndKeepsTheRecording) {
    pressDuringAttract({EngineKind::Simple, EngineKind::Basic, EngineKind::Action});
}

// Also the duel's replay and the yard's tour.
TEST(DemoAttractPress, InTheYardBringsTheTitleBackAtOnceAndKeepsTheRecording) {
    pressDuringAttract({EngineKind::Simple, EngineKind::Basic, EngineKind::Action,
                        EngineKind::Action, EngineKind::Field});
}

}  // namespace
}  // namespace tessera::test
