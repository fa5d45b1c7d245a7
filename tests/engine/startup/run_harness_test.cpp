// The run harness over engines of the engine fixture: it counts frames across engine runs,
// gives each run its own capture prefix, writes every frame's state hash, seeds engines
// offline and runs them unpaced.
#include "engine/startup/run_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/main_loop.h"
#include "engine/script/handle_table.h"
#include "engine/startup/lfm_pellam.h"
#include "foundation/pack/pack_registry.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/state_hash_file.h"

namespace tessera::test {
namespace {

platform::os::RunHarnessSettings harnessSettings(uint32_t frames) {
    platform::os::RunHarnessSettings settings;
    settings.frames = frames;
    return settings;
}

class RunHarnessTest : public EngineTest {
protected:
    int updates() const {
        return static_cast<int>(std::count(log_.entries.begin(), log_.entries.end(), "U"));
    }

    // One engine of `frames` frames that draws from its seeded generator every update, run
    // through the main loop under a harness with the settings; the records of the hash file.
    std::vector<StateHashRecord> hashedRun(platform::os::RunHarnessSettings settings, int frames,
                                           const std::string& name) {
        settings.stateHashFile = temp().path() + "/" + name;
        std::unique_ptr<TestEngine> engine = makeEngine(frames);
        engine->onUpdate = [](TestEngine& self, int) { pelRandNext(self.seededRandom()); };
        system_->setNextEngine(engine.release());
        {
            RunHarness harness(*system_, settings);
            runMainLoop(*system_);
        }
        return readStateHashFile(settings.stateHashFile).value_or(std::vector<StateHashRecord>{});
    }

    // One engine of 90 frames under a harness with the settings: a character per frame, 'D'
    // for a drawn one and '-' for one left undrawn.
    std::string drawPattern(const platform::os::RunHarnessSettings& settings) {
        log_.entries.clear();
        system_->setNextEngine(makeEngine(90).release());
        {
            RunHarness harness(*system_, settings);
            runMainLoop(*system_);
        }
        std::string pattern;
        for (const std::string& entry : log_.entries) {
            if (entry == "U") pattern += '-';
            if (entry == "D" && !pattern.empty()) pattern.back() = 'D';
        }
        return pattern;
    }

    // Whether the fixture's scripted pacer was stepped or waited on since the log was cleared.
    bool pacerAsked() const {
        return std::any_of(log_.entries.begin(), log_.entries.end(),
                           [](const std::string& e) { return e == "w" || e.rfind("s", 0) == 0; });
    }
};

TEST_F(RunHarnessTest, EndsTheRunAfterItsFramesAndDropsARecordedNextEngine) {
    startSystem();
    bool nextDeleted = false;
    std::unique_ptr<TestEngine> next = makeEngine(100);
    next->deleted = &nextDeleted;
    std::unique_ptr<TestEngine> first = makeEngine(100);
    first->onUpdate = [&](TestEngine&, int frame) {
        if (frame == 1) system_->setNextEngine(next.release());
    };
    system_->setNextEngine(first.release());

    RunHarness harness(*system_, harnessSettings(5));
    runMainLoop(*system_);
    EXPECT_EQ(updates(), 5);
    EXPECT_TRUE(nextDeleted);
    EXPECT_EQ(system_->nextEngine(), nullptr);
}

// The captures take the game's route: the pack registry's provider over the framework's files.
TEST_F(RunHarnessTest, CountsFramesAcrossEngineRunsAndCapturesEachRunUnderItsNumber) {
    startSystem();
    mirel::rcptr<LFmPellam> provider;
    provider.Create();
    lfmRegistOverride(provider);
    std::unique_ptr<TestEngine> second = makeEngine(100);
    std::unique_ptr<TestEngine> first = makeEngine(3);
    first->onUpdate = [&](TestEngine&, int frame) {
        if (frame == 1) system_->setNextEngine(second.release());
    };
    system_->setNextEngine(first.release());
    const std::string captures = temp().path() + "/captures";
    std::filesystem::create_directories(captures);

    {
        platform::os::RunHarnessSettings settings = harnessSettings(5);
        settings.captureDirectory = captures;
        RunHarness harness(*system_, settings);
        runMainLoop(*system_);
    }
    EXPECT_EQ(updates(), 5);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(captures))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"run0-0.bmp", "run0-1.bmp", "run0-2.bmp",
                                                 "run1-0.bmp", "run1-1.bmp"}));
}

TEST_F(RunHarnessTest, TheOfflineSeedReplacesTheCalendarTime) {
    startSystem();
    clock_.setCalendarSeconds(1234);
    platform::os::RunHarnessSettings settings;
    settings.seed = 0xC0FFEE;
    uint32_t seeded = 0;
    std::unique_ptr<TestEngine> engine = makeEngine(1);
    engine->onUpdate = [&](TestEngine& self, int) { seeded = self.seed(); };
    system_->setNextEngine(engine.release());
    {
        RunHarness harness(*system_, settings);
        runMainLoop(*system_);
    }
    EXPECT_EQ(seeded, 0xC0FFEEu);

    std::unique_ptr<TestEngine> unseeded = makeEngine(1);
    unseeded->onUpdate = [&](TestEngine& self, int) { seeded = self.seed(); };
    runEngine(std::move(unseeded));
    EXPECT_EQ(seeded, 1234u);
}

// A replay of the same seed gives the same stream; another seed parts in the first frame, and
// the comparer names the frame and the component.
TEST_F(RunHarnessTest, WritesOneHashLinePerFrameThatTheComparerHoldsAgainstAnotherRun) {
    startSystem();
    platform::os::RunHarnessSettings settings;
    settings.seed = 7;
    const std::vector<StateHashRecord> live = hashedRun(settings, 3, "live.txt");
    ASSERT_EQ(live.size(), 3u);
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        const StateHashRecord& record = live[frame - 1];
        EXPECT_EQ(record.run, 0u);
        EXPECT_EQ(record.kind, static_cast<uint32_t>(EngineKind::Basic));
        EXPECT_EQ(record.frame, frame);
        ASSERT_EQ(record.components.size(), 1u);
        EXPECT_EQ(record.components[0].first, "engine");
    }
    EXPECT_NE(live[0].total, live[1].total);
    EXPECT_EQ(compareStateHashes(live, hashedRun(settings, 3, "replay.txt")), "");

    settings.seed = 8;
    const std::string parted = compareStateHashes(live, hashedRun(settings, 3, "other.txt"));
    EXPECT_EQ(parted.rfind("run 0 frame 1: component engine differs (", 0), 0u) << parted;
    std::vector<StateHashRecord> cut = live;
    cut.pop_back();
    EXPECT_EQ(compareStateHashes(live, cut), "3 frames against 2");
}

// Per update of a run of 90 frames under the sync test with the seed (unset: none): 'D' when
// the frame was drawn, '-' when it was left undrawn.
TEST_F(RunHarnessTest, TheSyncTestLeavesASeededThirdOfTheFramesUndrawn) {
    startSystem();
    const auto syncTestPattern = [&](std::optional<uint32_t> seed) {
        platform::os::RunHarnessSettings settings;
        settings.syncTestSeed = seed;
        return drawPattern(settings);
    };
    EXPECT_EQ(syncTestPattern({}), std::string(90, 'D'));
    const std::string first = syncTestPattern(1);
    ASSERT_EQ(first.size(), 90u);
    // The first two frames of a run are always drawn.
    EXPECT_EQ(first.substr(0, 2), "DD");
    const auto undrawn = std::count(first.begin(), first.end(), '-');
    EXPECT_GT(undrawn, 15) << first;
    EXPECT_LT(undrawn, 45) << first;
    EXPECT_EQ(syncTestPattern(1), first);
    EXPECT_NE(syncTestPattern(2), first);

    // What is drawn does not reach the state.
    platform::os::RunHarnessSettings settings;
    settings.seed = 7;
    const std::vector<StateHashRecord> plain = hashedRun(settings, 30, "plain.txt");
    settings.syncTestSeed = 3;
    EXPECT_EQ(compareStateHashes(plain, hashedRun(settings, 30, "synctest.txt")), "");
}

// An unpaced run asks no pacer and draws only the frames that start the run (the first, and
// the two after the schedule's restart), or every frame when it captures them; its state is
// that of a paced run.
TEST_F(RunHarnessTest, AnUnpacedRunDrawsOnlyWhatItMustAndKeepsItsState) {
    startSystem();
    platform::os::RunHarnessSettings settings;
    settings.unpaced = true;
    EXPECT_EQ(drawPattern(settings), "DDD" + std::string(87, '-'));
    EXPECT_FALSE(pacerAsked());

    mirel::rcptr<LFmPellam> provider;
    provider.Create();
    lfmRegistOverride(provider);
    settings.captureDirectory = temp().path();
    settings.captureSpan = 29;
    EXPECT_EQ(drawPattern(settings), std::string(90, 'D'));
    EXPECT_FALSE(pacerAsked());
    EXPECT_TRUE(std::filesystem::exists(temp().path() + "/run0-2.bmp"));

    platform::os::RunHarnessSettings paced;
    paced.seed = 7;
    const std::vector<StateHashRecord> plain = hashedRun(paced, 30, "paced.txt");
    paced.unpaced = true;
    EXPECT_EQ(compareStateHashes(plain, hashedRun(paced, 30, "unpaced.txt")), "");
}

// Tables made before a run (by an earlier engine or anything else in the process) do not move
// the ids that the run hands out.
TEST_F(RunHarnessTest, HandleIdsOfARunDoNotDependOnWhatRanBefore) {
    startSystem();
    auto idOfARun = [&] {
        uint32_t id = 0;
        int value = 0;
        std::unique_ptr<TestEngine> engine = makeEngine(1);
        engine->onStart = [&] {
            HandleTable<int> first, second;
            first.insert(&value);
            id = second.insert(&value);
        };
        runEngine(std::move(engine));
        return id;
    };
    const uint32_t live = idOfARun();
    std::vector<HandleTable<int>> others(5);
    EXPECT_EQ(idOfARun(), live);
}

}  // namespace
}  // namespace tessera::test
