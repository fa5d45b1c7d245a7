// The attract sequence run headless as scripts/run runs it, listened to: every engine run of the
// sequence plays sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "tests/demo/demo_run.h"

namespace tessera::test {
namespace {

// Frames of the sequence with seed 5: the splash, the title's 30 s, the attract duel (its
// 600 frames and the result's 180), its replay, then the yard.
constexpr int kSplashAndTitle = 130 + 1801;
constexpr int kDuel = 780;

// The loudest quarter second of the last `seconds` of a 44,100 Hz stereo 16-bit WAV file, as
// the root mean square of its samples.
double loudestTail(const std::string& wav, double seconds) {
    if (wav.size() <= 44) return 0.0;
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    const size_t window = 44100 / 4 * 2;
    const size_t tail = std::min(samples.size(), static_cast<size_t>(seconds * 44100) * 2);
    double loudest = 0.0;
    for (size_t start = samples.size() - tail; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) sum += double(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / window));
    }
    return loudest;
}

struct SoundRun {
    const char* mode;
    int frames;  // the run ends this far in, some seconds into the mode
};

// One run per mode, side by side, each ending some seconds into its mode: the last seconds of
// its WAV file are that mode's sound. The music plays at about -20 dBFS (3,000) and the
// harness's null sink would write zeros, so 300 tells sound from silence.
TEST(DemoAttract, EveryEngineRunOfTheSequencePlaysSound) {
    const SoundRun runs[] = {
        {"title", 700},
        {"duel", kSplashAndTitle + 300},
        {"replay", kSplashAndTitle + kDuel + 300},
        {"yard", kSplashAndTitle + 2 * kDuel + 500},
    };
    std::vector<std::future<std::string>> started;
    for (const SoundRun& run : runs) {
        started.push_back(std::async(std::launch::async, [frames = run.frames] {
            TempDir home;
            const DemoRun result =
                runDemo(home, "", frames, 0,
                        "TESSERA_SEED=5 TESSERA_AUDIO_FILE='" + home.file("run.wav") + "' ");
            EXPECT_EQ(result.exitCode, 0) << result.errors;
            return readFileBytes(home.file("run.wav"));
        }));
    }
    for (size_t i = 0; i < started.size(); ++i) {
        SCOPED_TRACE(runs[i].mode);
        const std::string wav = started[i].get();
        ASSERT_GT(wav.size(), 44u + 44100 * 4 * 3);
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0);
        EXPECT_GT(loudestTail(wav, 3.0), 300.0);
    }
}

}  // namespace
}  // namespace tessera::test
