// Frame captures of the action engine: the run harness's, which the game's start-up sets on
// every engine run, and the setup's own ("drawSave", "drawSaveSpan"), written through the
// game's file provider while the engine runs in the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/main_loop.h"
#include "engine/startup/lfm_pellam.h"
#include "engine/startup/run_harness.h"
#include "engine/system/system.h"
#include "foundation/pack/pack_registry.h"
#include "platform/os/utf8.h"
#include "render3d/L3DRenderer.h"
#include "tests/engine/action/action_fixture.h"
#include "tests/support/golden_image.h"

namespace tessera::test {
namespace {

class ActionCaptures : public ActionEngineTest {
protected:
    void SetUp() override {
        ActionEngineTest::SetUp();
        installScript("sys/main");
        installScript("stage/shadow/main");
        installStageModel("stage/shadow");
        installShadowTexture("stage/shadow/shadow");
        startSystem();
        provider_.Create();
        lfmRegistOverride(provider_);
        captures_ = temp().path() + "/captures";
    }
    void TearDown() override {
        lfmReleasePacks();
        provider_.Reset();
        ActionEngineTest::TearDown();
    }
    // Runs one engine of the setup in the main loop under a harness of `frames` frames that
    // captures every (span + 1)-th frame, or nothing with a negative span; the files written.
    std::vector<std::string> run(const kel::EngineSetup& setup, uint32_t frames,
                                 int32_t harnessSpan) {
        std::filesystem::remove_all(captures_);
        std::filesystem::create_directories(captures_ + "/shots");
        system_->setNextEngine(makeActionEngine(setup).release());
        platform::os::RunHarnessSettings settings;
        settings.frames = frames;
        if (harnessSpan >= 0) {
            settings.captureDirectory = captures_;
            settings.captureSpan = static_cast<uint32_t>(harnessSpan);
        }
        {
            RunHarness harness(*system_, settings);
            runMainLoop(*system_);
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(captures_))
            if (entry.is_regular_file())
                names.push_back(
                    std::filesystem::relative(entry.path(), captures_).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The stage "stage/shadow" with two players.
    static kel::EngineSetup duel() {
        kel::EngineSetup setup = baseSetup();
        setup.stage = u"stage/shadow";
        setup.players[0] = u"p/a";
        setup.players[1] = u"p/b";
        setup.drawTargets[0] = true;
        return setup;
    }

    mirel::rcptr<LFmPellam> provider_;
    std::string captures_;
};

TEST_F(ActionCaptures, EverySpanPlusOneFramesFromTheHarnessOrTheSetup) {
    const std::u16string setupShots = platform::os::utf8ToUtf16(captures_ + "/shots");
    struct Case {
        const char* what;
        uint32_t frames;
        int32_t harnessSpan;
        int32_t setupSpan;  // negative: no capture of the setup's own
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"the harness, span 1", 6, 1, -1, {"run0-0.bmp", "run0-1.bmp", "run0-2.bmp"}},
        {"the harness, span 0", 2, 0, -1, {"run0-0.bmp", "run0-1.bmp"}},
        {"the setup, span 2", 7, -1, 2, {"shots/0.bmp", "shots/1.bmp"}},
        {"the setup's over the harness's", 3, 0, 2, {"shots/0.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kel::EngineSetup setup = duel();
        if (c.setupSpan >= 0) {
            setup.drawSave = setupShots.c_str();
            setup.drawSaveSpan = c.setupSpan;
        }
        EXPECT_EQ(run(setup, c.frames, c.harnessSpan), c.written);
    }
}

TEST_F(ActionCaptures, ACaptureShowsThePlayersShadows) {
    // Seen through the players' default camera.
    ASSERT_EQ(run(duel(), 1, 0), std::vector<std::string>{"run0-0.bmp"});
    const std::optional<Frame> frame = readFrame(captures_ + "/run0-0.bmp");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(matchesGolden(*frame, "engine/action", "shadows"));
}

}  // namespace
}  // namespace tessera::test
