#pragma once
// One side of a networked game in a test: its fake lobby, its context, and a fake game on its
// own thread that sets the session up and plays rounds, pressing its own button pattern and
// recording every frame's four input words.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/net.h"
#include "net/net_context.h"
#include "tests/net/support/fake_lobby.h"

namespace tessera::test {

using FrameWords = std::array<uint32_t, 4>;

// The wait box as a list of the texts it showed.
class RecordingWaitNotice final : public NetWaitNotice {
public:
    bool show(const char16_t* message) override;
    void close() override {}
    bool showed(const std::u16string& text) const;

private:
    mutable std::mutex lock_;
    std::vector<std::u16string> shown_;
};

// What a fake game consumed.
struct GameLog {
    std::vector<uint32_t> seeds;  // per round
    // Per round, per frame: the four words, and the game's own frame counter when it took them.
    std::vector<std::vector<FrameWords>> rounds;
    std::vector<std::vector<uint32_t>> localFrames;
};

class PlayParty {
public:
    // The game presses button (f + offset) mod 16 at its own frame f.
    PlayParty(int32_t mainPort, uint32_t patternOffset);
    ~PlayParty();
    PlayParty(const PlayParty&) = delete;
    PlayParty& operator=(const PlayParty&) = delete;

    // Sets up, plays the rounds of that many frames each, and closes, on its own thread.
    void start(int rounds, int frames);
    // The host's start: returns once its set-up listens (see SetupParty::startHost).
    void startHost(int rounds, int frames);
    // Waits for the thread (bounded: a party still running after four minutes fails the test
    // and is cancelled through the lobby).
    void join();

    FakeLobby lobby;
    NetContext context;
    RecordingWaitNotice waits;
    // Called by the game after each frame it took (a slow game sleeps here).
    std::function<void(uint32_t frame)> afterFrame;

    // Valid after join.
    GameLog log;
    bool threw = false;                // the game exception ended it
    std::string threwIn;               // then: the call that threw, with round and frame
    bool created = false;              // set-up finished
    uint32_t delay = 0;                // the session's input delay
    int32_t localIndex = 0;            // 0 host, a participant's index, -2 spectator
    std::atomic<bool> playing{false};  // set-up finished, the rounds run

private:
    void play(int rounds, int frames);
    // The pattern as the session samples it: the button is taken once per sample, so that a
    // frame the game finishes meanwhile cannot press two buttons or none.
    static void refreshPattern(void* user);
    static float patternValue(void* user, uint32_t index);

    const uint32_t offset_;
    std::atomic<uint32_t> frame_{0};
    uint32_t pressed_ = 0;  // the sampling thread's
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace tessera::test
