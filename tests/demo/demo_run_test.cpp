// The demo run from its packaged game folder without a display, as scripts/run runs it there,
// its frames captured and held against goldens. The runs are unpaced: a capturing run draws
// every frame all the same, and the others check what the game computes, not what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/demo/demo_run.h"
#include "tests/support/golden_image.h"
#include "tests/support/state_hash_file.h"

namespace tessera::test {
namespace {

// The splash takes 130 frames and the title's opening about 65 more, so 240 frames show both.
TEST(DemoRun, SplashThenTitleMenuHeadlessMatchTheirGoldens) {
    TempDir home;
    const std::string captures = home.file("captures");
    const DemoRun run = runDemo(home, captures, 240, 19, "TESSERA_UNPACED=1 ");
    EXPECT_EQ(run.exitCode, 0);

    // "system.dat" is mounted before the log opens; its message is debug output, which a
    // player's terminal does not get.
    EXPECT_EQ(run.errors, "");
    for (const char* line :
         {"load resource \"res.dat\"", "Tessera demo: ほしのタイル", "Res: 640 x 480"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(run.log.find("[Err]"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[Warn]"), std::string::npos) << run.log;

    // Engine run 0 is the splash, run 1 the title menu; capture n shows frame 20 (n + 1).
    const struct {
        const char* capture;
        const char* golden;
    } shots[] = {{"run0-2", "splash"}, {"run1-0", "switch"}, {"run1-4", "title"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.capture);
        const auto frame = readFrame(captures + "/" + shot.capture + ".bmp");
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, 640u);
        ASSERT_EQ(frame->height, 480u);
        EXPECT_TRUE(matchesGolden(boxScale4(*frame), "demo", shot.golden));
    }
}

// The title's first frame lies under the fade cover: black to every edge, with no column of
// the menu showing through the cover's filtered border.
TEST(DemoRun, TitlesFullyCoveredFrameIsBlackToItsEdges) {
    TempDir home;
    const std::string captures = home.file("captures");
    // Every frame is captured; the splash ends after 130 frames.
    const DemoRun run = runDemo(home, captures, 132, 0, "TESSERA_UNPACED=1 ");
    EXPECT_EQ(run.exitCode, 0);
    const auto frame = readFrame(captures + "/run1-0.bmp");
    ASSERT_TRUE(frame);
    // The brightest channel of any pixel, and where it is.
    uint32_t brightest = 0;
    size_t at = 0;
    for (size_t i = 0; i < frame->argb.size(); ++i) {
        const uint32_t p = frame->argb[i];
        const uint32_t channel = std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
        if (channel > brightest) brightest = channel, at = i;
    }
    EXPECT_EQ(brightest, 0u) << "at x " << at % frame->width << ", y " << at / frame->width;
    EXPECT_TRUE(matchesGolden(boxScale4(*frame), "demo", "covered", GoldenTolerance::within(0)));
}

// One line of the state-hash file: the engine run, its kind, the frame, and the hashes (the
// total and the named components) as the rest of the line.
struct HashLine {
    int run = 0;
    int kind = 0;
    int frame = 0;
    std::string hashes;
};

std::vector<HashLine> hashLines(const std::string& text) {
    std::vector<HashLine> lines;
    std::istringstream in(text);
    HashLine line;
    while (in >> line.run >> line.kind >> line.frame && std::getline(in, line.hashes))
        lines.push_back(line);
    return lines;
}

// The hashes of one engine run, frame by frame.
std::vector<std::string> runHashes(const std::vector<HashLine>& lines, int run) {
    std::vector<std::string> hashes;
    for (const HashLine& line : lines)
        if (line.run == run) hashes.push_back(line.hashes);
    return hashes;
}

// Left alone, the title starts the attract sequence: a duel of two brains recorded to the user's
// data folder (engine run 2), then its replay (run 3), then the field engine's yard (run 4). The
// replay's state hashes equal the match's frame by frame, and a second start with the same
// seed records the same bytes. The duel is drawn side by side, each half from behind its own
// fighter with the other in view; its last capture lies in the result's three seconds, and the
// replay ends on the same picture.
TEST(DemoRun, TheAttractDuelIsRecordedAndItsReplayMatchesItFrameByFrame) {
    constexpr int kActionEngine = 3;
    TempDir home;
    const std::string seed = "TESSERA_SEED=5 ";
    const std::string captures = home.file("captures");
    const DemoRun run =
        runDemo(home, captures, 3550, 29,
                seed + "TESSERA_UNPACED=1 TESSERA_STATE_HASH='" + home.file("hashes.txt") + "' ");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.log.find("[Err]"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[Warn]"), std::string::npos) << run.log;
    const std::vector<HashLine> lines = hashLines(readFileBytes(home.file("hashes.txt")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().run, 4) << "the yard after the replay";
    const std::vector<std::string> match = runHashes(lines, 2);
    const std::vector<std::string> replay = runHashes(lines, 3);
    ASSERT_GT(match.size(), 500u);
    ASSERT_EQ(replay.size(), match.size());
    for (size_t frame = 0; frame < match.size(); ++frame)
        ASSERT_EQ(replay[frame], match[frame]) << "frame " << frame;
    for (const HashLine& line : lines) {
        if (line.run == 2 || line.run == 3) {
            EXPECT_EQ(line.kind, kActionEngine);
        }
    }

    const std::vector<std::string> live = capturesOf(captures, 2);
    const std::vector<std::string> replayed = capturesOf(captures, 3);
    ASSERT_GT(live.size(), 6u);
    ASSERT_EQ(replayed.size(), live.size());
    const struct {
        std::string capture;
        const char* golden;
    } shots[] = {{live[3], "duel"}, {live.back(), "result"}, {replayed.back(), "result"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.capture);
        const auto frame = readFrame(shot.capture);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(matchesGolden(boxScale4(*frame), "demo", shot.golden));
    }

    const std::string recorded = readFileBytes(home.file("data/TesseraDemo/attract.rep"));
    // The game version and the seed, big-endian, before the controllers' recordings.
    ASSERT_GT(recorded.size(), 8u);
    EXPECT_EQ(recorded.substr(0, 8), std::string("\0\0\0\1\0\0\0\5", 8));

    TempDir again;
    const DemoRun second = runDemo(again, "", 2750, 0, seed + "TESSERA_UNPACED=1 ");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(readFileBytes(again.file("data/TesseraDemo/attract.rep")), recorded);
}

// The attract sequence ends in the field engine's yard (engine run 4), whose system script
// walks the hero through it by writing the hero's controller: onto the lift, through the
// puddle, against the ramp and under the shelter; then the title follows (run 5, as the
// keyboard counts as an input device). Two starts with one seed, side by side, write the same
// state-hash streams, component by component, through every engine run.
TEST(DemoRun, TwoStartsWithOneSeedTourTheYardAlike) {
    constexpr uint32_t kFieldEngine = 4;
    constexpr int kFrames = 4550;
    const std::string seed = "TESSERA_SEED=7 TESSERA_UNPACED=1 ";
    TempDir first, second;
    const auto start = [&seed](const TempDir& home) {
        return runDemo(home, "", kFrames, 0,
                       seed + "TESSERA_STATE_HASH='" + home.file("hashes.txt") + "' ");
    };
    DemoRun secondRun;
    std::thread beside([&] { secondRun = start(second); });
    const DemoRun firstRun = start(first);
    beside.join();
    for (const DemoRun* run : {&firstRun, static_cast<const DemoRun*>(&secondRun)}) {
        EXPECT_EQ(run->exitCode, 0);
        EXPECT_EQ(run->log.find("[Err]"), std::string::npos) << run->log;
        EXPECT_EQ(run->log.find("[Warn]"), std::string::npos) << run->log;
    }

    const auto expected = readStateHashFile(first.file("hashes.txt"));
    const auto actual = readStateHashFile(second.file("hashes.txt"));
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(compareStateHashes(*expected, *actual), "");
    std::vector<const StateHashRecord*> yard;
    for (const StateHashRecord& record : *expected)
        if (record.run == 4) yard.push_back(&record);
    // The tour takes about 1,000 frames, and the objects move through most of it.
    ASSERT_GT(yard.size(), 950u);
    EXPECT_EQ(expected->back().run, 5u) << "the title after the yard";
    std::set<uint64_t> objectStates;
    for (const StateHashRecord* record : yard) {
        EXPECT_EQ(record->kind, kFieldEngine);
        for (const auto& [name, hash] : record->components)
            if (name == "field.objects") objectStates.insert(hash);
    }
    EXPECT_GT(objectStates.size(), yard.size() / 2);
}

}  // namespace
}  // namespace tessera::test
