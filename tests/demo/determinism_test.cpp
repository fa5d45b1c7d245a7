// The demo run headless through its attract sequence several times side by side, each run
// writing its state hashes, and the streams held against each other: runs with one seed agree
// frame by frame in every engine run, whatever frames are left undrawn (none drawn but the
// first ones, in an unpaced run), wherever the heap places things and however many threads
// draw; runs with two seeds part, and the comparer says where.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/demo/demo_run.h"
#include "tests/support/state_hash_file.h"

namespace tessera::test {
namespace {

// The most frames a run takes: the splash, the title's idle time-out and the attract sequence
// (the recorded duel, its replay and what follows them) up to the demo's own exit or the
// title's return, with room to spare.
constexpr int kFramesToTheEnd = 4860;
// Frames enough to be some way into the attract duel.
constexpr int kFramesIntoTheDuel = 2100;

struct HashedRun {
    DemoRun run;
    std::vector<StateHashRecord> hashes;
    std::string replay;  // the attract duel's replay file; empty until the duel has ended
};

// One demo run with the variables ("NAME=value ") and its state hashes.
HashedRun hashedRun(int frames, const std::string& environment) {
    TempDir home;
    HashedRun result;
    result.run = runDemo(home, "", frames, 0,
                         environment + "TESSERA_STATE_HASH='" + home.file("hashes.txt") + "' ");
    result.hashes =
        readStateHashFile(home.file("hashes.txt")).value_or(std::vector<StateHashRecord>{});
    const std::string replay = demoDataFolder(home) + "/attract.rep";
    if (std::filesystem::exists(replay)) result.replay = readFileBytes(replay);
    return result;
}

// The runs of one environment each, all at once: a paced run keeps to 60 frames a second and
// leaves draws out when it falls behind, so side by side they take little longer than one.
std::vector<HashedRun> runSideBySide(int frames, const std::vector<std::string>& environments) {
    std::vector<std::future<HashedRun>> started;
    for (const std::string& environment : environments)
        started.push_back(std::async(std::launch::async, hashedRun, frames, environment));
    std::vector<HashedRun> runs;
    for (std::future<HashedRun>& run : started) runs.push_back(run.get());
    return runs;
}

struct EngineRun {
    uint32_t run = 0;
    EngineKind kind = EngineKind::Simple;
    std::vector<StateHashRecord> frames;
};

// The stream cut at its engine runs.
std::vector<EngineRun> engineRuns(const std::vector<StateHashRecord>& hashes) {
    std::vector<EngineRun> runs;
    for (const StateHashRecord& record : hashes) {
        if (runs.empty() || runs.back().run != record.run)
            runs.push_back({record.run, static_cast<EngineKind>(record.kind), {}});
        runs.back().frames.push_back(record);
    }
    return runs;
}

// "run:kind:frames" of every engine run, for failure messages.
std::string describe(const std::vector<EngineRun>& runs) {
    std::string text;
    for (const EngineRun& run : runs)
        text += std::to_string(run.run) + ":" + std::to_string(static_cast<uint32_t>(run.kind)) +
                ":" + std::to_string(run.frames.size()) + " ";
    return text;
}

// The first run of the kind at or after `from`; runs.size() when there is none.
size_t findRun(const std::vector<EngineRun>& runs, EngineKind kind, size_t from) {
    while (from < runs.size() && runs[from].kind != kind) ++from;
    return from;
}

void expectCleanRun(const HashedRun& run, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.run.exitCode, 0) << run.run.errors;
    EXPECT_EQ(run.run.log.find("[Err]"), std::string::npos) << run.run.log;
    EXPECT_EQ(run.run.log.find("[Warn]"), std::string::npos) << run.run.log;
    EXPECT_FALSE(run.hashes.empty());
}

// The plain run goes through the whole attract sequence: the title waits for its time-out, the
// duel of two brains is recorded and replayed frame for frame, and whatever engines run after
// it, the sequence ends with the demo's own exit or back at the title.
void expectTheWholeAttractSequence(const HashedRun& plain) {
    const std::vector<EngineRun> runs = engineRuns(plain.hashes);
    SCOPED_TRACE("engine runs (run:kind:frames) " + describe(runs));
    const size_t title = findRun(runs, EngineKind::Basic, 0);
    ASSERT_LT(title, runs.size());
    EXPECT_GE(runs[title].frames.size(), 1800u) << "the title's idle time-out";
    const size_t live = findRun(runs, EngineKind::Action, title + 1);
    ASSERT_LT(live + 1, runs.size()) << "the attract duel and its replay";
    const EngineRun& replay = runs[live + 1];
    ASSERT_EQ(replay.kind, EngineKind::Action);
    EXPECT_GT(runs[live].frames.size(), 60u);
    // The replay's records differ from the duel's only in the engine run's number.
    std::vector<StateHashRecord> replayed = replay.frames;
    for (StateHashRecord& record : replayed) record.run = runs[live].run;
    EXPECT_EQ(compareStateHashes(runs[live].frames, replayed), "");
    EXPECT_GT(plain.replay.size(), 8u);

    const bool exited = plain.hashes.size() < static_cast<size_t>(kFramesToTheEnd);
    const bool titleAgain = findRun(runs, EngineKind::Basic, live + 2) < runs.size();
    EXPECT_TRUE(exited || titleAgain)
        << "the attract sequence did not end within " << kFramesToTheEnd << " frames";
}

// Checks 1 to 3 share their runs: the plain run with a seed, an unpaced one with the same seed,
// and two more under the sync test, one drawing with a single thread and one with four.
TEST(DemoDeterminism, RunsOfOneSeedAgreeFrameByFrameInEveryEngineRun) {
    const std::string seed = "TESSERA_SEED=5 ";
    const std::vector<HashedRun> runs =
        runSideBySide(kFramesToTheEnd, {seed, seed + "TESSERA_UNPACED=1 ",
                                        seed + "TESSERA_SYNCTEST=11 TESSERA_THREADS=1 ",
                                        seed + "TESSERA_SYNCTEST=12 TESSERA_THREADS=4 "});
    const char* names[] = {"plain", "same seed, unpaced", "sync test, 1 thread",
                           "sync test, 4 threads"};
    for (size_t i = 0; i < runs.size(); ++i) expectCleanRun(runs[i], names[i]);
    expectTheWholeAttractSequence(runs[0]);
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(compareStateHashes(runs[0].hashes, runs[i].hashes), "");
        EXPECT_EQ(runs[i].replay, runs[0].replay) << "the replay files differ";
    }
}

// Two seeds part in the first frame, where the engine's generator is seeded; in the duel the
// players part too, so a divergence of the match itself is seen and named.
TEST(DemoDeterminism, RunsOfTwoSeedsPartAndTheComparerNamesFrameAndComponent) {
    const std::vector<HashedRun> runs =
        runSideBySide(kFramesIntoTheDuel,
                      {"TESSERA_SEED=6 TESSERA_UNPACED=1 ", "TESSERA_SEED=7 TESSERA_UNPACED=1 "});
    expectCleanRun(runs[0], "seed 6");
    expectCleanRun(runs[1], "seed 7");
    const std::string parted = compareStateHashes(runs[0].hashes, runs[1].hashes);
    EXPECT_EQ(parted.rfind("run 0 frame 1: component engine differs (", 0), 0u) << parted;

    const std::vector<EngineRun> first = engineRuns(runs[0].hashes);
    const std::vector<EngineRun> second = engineRuns(runs[1].hashes);
    const size_t duel = findRun(first, EngineKind::Action, 0);
    ASSERT_LT(duel, first.size()) << describe(first);
    ASSERT_LT(duel, second.size()) << describe(second);
    // Without the engine's own component (its generator), what parts is the match.
    auto withoutEngine = [](std::vector<StateHashRecord> frames) {
        for (StateHashRecord& record : frames) {
            record.total = 0;
            std::erase_if(record.components, [](const auto& c) { return c.first == "engine"; });
        }
        return frames;
    };
    const std::string match =
        compareStateHashes(withoutEngine(first[duel].frames), withoutEngine(second[duel].frames));
    const std::string where = "run " + std::to_string(first[duel].run) + " frame ";
    EXPECT_EQ(match.rfind(where, 0), 0u) << match;
    EXPECT_NE(match.find(": component kel."), std::string::npos) << match;
}

}  // namespace
}  // namespace tessera::test
