// A host, a participant and a spectator in one process over loopback, each with its own fake
// lobby and fake game thread, with faults injected into their datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "net/lobby_records.h"
#include "platform/net/winsock.h"
#include "platform/os/clock.h"
#include "platform/os/utf8.h"
#include "render3d/diagnostics/LExceptGame.h"
#include "tests/framework/support/report_capture.h"
#include "tests/net/support/play_party.h"
#include "tests/net/support/setup_party.h"

namespace tessera::test {
namespace {

using platform::net::FaultRule;

constexpr uint32_t kSpectatorId = 77;
constexpr uint32_t kHostOffset = 0;
constexpr uint32_t kParticipantOffset = 5;

// Waits (bounded: about a minute) until the flag is set.
bool waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 6000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
}

struct ThreeParties {
    ThreeParties()
        : port(freeUdpPort()),
          host(port, kHostOffset),
          participant(port, kParticipantOffset),
          spectator(port, 0) {
        host.lobby.sendTable(kIds);
        host.lobby.send(kLobbyRecordHost, {1});
        host.lobby.send(kLobbyRecordClient, {kKey, kLocal, kLobbyNoPort});
        participant.lobby.sendTable(kIds);
        participant.lobby.send(kLobbyRecordParticipant, {kKey, kIds[1], kLocal, kLobbyNoPort});
        spectator.lobby.sendTable(kIds);
        spectator.lobby.send(kLobbyRecordSpectator,
                             {kSpectatorKey, kSpectatorId, kLocal, kLobbyNoPort});
    }

    void setFaults(const std::optional<FaultRule>& rule) {
        for (PlayParty* party : {&host, &participant, &spectator}) party->context.mainFaults = rule;
    }

    // Plays the rounds; the host's lobby announces the spectator once the host plays.
    void run(int rounds, int frames, bool withSpectator = true) {
        host.startHost(rounds, frames);
        participant.start(rounds, frames);
        if (withSpectator) spectator.start(rounds, frames);
        if (waitFor(host.playing))
            host.lobby.send(kLobbyRecordSpectatorExpected,
                            {kSpectatorKey, kSpectatorId, kLocal, kLobbyNoPort});
        host.join();
        participant.join();
        spectator.join();
    }

    int32_t port;
    PlayParty host, participant, spectator;
};

// The lags of a player's own pressed buttons behind the game's own frame counter.
std::vector<int32_t> ownLags(const PlayParty& party, uint32_t player, uint32_t offset) {
    std::vector<int32_t> lags;
    for (size_t r = 0; r < party.log.rounds.size(); ++r) {
        for (size_t n = 0; n < party.log.rounds[r].size(); ++n) {
            const uint32_t word = party.log.rounds[r][n][player];
            for (uint32_t bit = 0; bit < 16; ++bit)
                if (word & (1u << bit))
                    lags.push_back(int32_t((party.log.localFrames[r][n] + offset - bit) % 16));
        }
    }
    return lags;
}

// The share of the lags from `low` to `high`; 0 without lags.
double shareWithin(const std::vector<int32_t>& lags, int32_t low, int32_t high) {
    const auto inside = std::count_if(lags.begin(), lags.end(),
                                      [=](int32_t lag) { return lag >= low && lag <= high; });
    return lags.empty() ? 0.0 : double(inside) / double(lags.size());
}

// Where a party's game exception came from, with the reports the sessions made, for a failure
// message.
std::string whyThrew(const PlayParty& party) {
    std::string text = party.threwIn;
    for (const ReportCapture::Entry& entry : ReportCapture::entries())
        text += "\n  " + platform::os::utf16ToUtf8(entry.text);
    return text;
}

const std::u16string kStallText = u"対戦相手の通信状況が不安定なので待機しています";

// What lock-step promises on any machine: every side consumed the same words and seeds, and
// the host's own word stays zero for exactly the delay's first frames of each round, each
// later frame carrying the one button of a sample.
void expectLockStep(ThreeParties& g, int rounds, int frames) {
    ASSERT_TRUE(g.host.created && g.participant.created && g.spectator.created);
    EXPECT_FALSE(g.host.threw) << whyThrew(g.host);
    EXPECT_FALSE(g.participant.threw) << whyThrew(g.participant);
    EXPECT_FALSE(g.spectator.threw) << whyThrew(g.spectator);
    ASSERT_EQ(g.host.log.rounds.size(), size_t(rounds));
    ASSERT_EQ(g.participant.log.rounds.size(), size_t(rounds));
    ASSERT_EQ(g.spectator.log.rounds.size(), size_t(rounds));
    for (int r = 0; r < rounds; ++r) {
        EXPECT_EQ(g.host.log.rounds[r].size(), size_t(frames));
        EXPECT_EQ(g.participant.log.rounds[r], g.host.log.rounds[r]) << "round " << r;
        EXPECT_EQ(g.spectator.log.rounds[r], g.host.log.rounds[r]) << "round " << r;
    }
    EXPECT_EQ(g.participant.log.seeds, g.host.log.seeds);
    EXPECT_EQ(g.spectator.log.seeds, g.host.log.seeds);
    const uint32_t d = g.host.delay;
    EXPECT_EQ(g.participant.delay, d);
    for (const auto& round : g.host.log.rounds) {
        for (uint32_t n = 0; n < round.size(); ++n) {
            if (n < d) {
                EXPECT_EQ(round[n][0], 0u) << n;
            } else {
                EXPECT_TRUE(std::has_single_bit(round[n][0])) << n << ": " << round[n][0];
            }
        }
    }
}

// How the threads kept pace, printed rather than asserted: a game that falls behind on a busy
// machine samples its pattern late, so the own buttons' lags leave the delay's range and a
// long enough lapse stalls the session, and lock-step holds all the same.
void printPacing(const char* name, ThreeParties& g) {
    const auto d = int32_t(g.host.delay);
    std::printf(
        "pacing of \"%s\": delay %d, host lags in [D, D+1] %.2f, participant lags in "
        "[D-1, D+1] %.2f, stalled %s\n",
        name, d, shareWithin(ownLags(g.host, 0, kHostOffset), d, d + 1),
        shareWithin(ownLags(g.participant, 1, kParticipantOffset), d - 1, d + 1),
        g.host.waits.showed(kStallText) ? "yes" : "no");
}

bool answered(FakeLobby& lobby, uint32_t type) {
    const std::vector<uint32_t> answers = lobby.answers();
    return std::find(answers.begin(), answers.end(), type) != answers.end();
}

TEST(NetThreeParties, PlayInLockStepWhateverTheLinkDoes) {
    const struct {
        const char* name;
        std::optional<FaultRule> faults;             // every session from set-up on
        std::optional<FaultRule> participantInPlay;  // the participant's from play on
        bool slowParticipant;
        bool stalls;
    } cases[] = {
        {"no fault", std::nullopt, std::nullopt, false, false},
        {"20% loss with duplicates and swaps", FaultRule{7, 0.2, 0, true, true, 0, 0}, std::nullopt,
         false, false},
        {"1.25 s of delay after set-up", std::nullopt, FaultRule{3, 0.0, 0, false, false, 150, 150},
         false, true},
        {"a slow participant game", std::nullopt, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportCapture reports(ReportCapture::Fatal::Return);
        ThreeParties g;
        g.setFaults(c.faults);
        g.participant.context.playFaults = c.participantInPlay;
        if (c.slowParticipant) {
            // Falls more than 60 frames behind in the first round.
            g.participant.afterFrame = [](uint32_t frame) {
                if (frame >= 10 && frame < 50)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            };
        }
        g.run(2, 120);
        expectLockStep(g, 2, 120);
        // A link that holds the acknowledgements back, or a game that falls far behind, must
        // stall the session; without them a busy machine may stall it too.
        if (c.stalls) {
            EXPECT_TRUE(g.host.waits.showed(kStallText));
            EXPECT_TRUE(g.participant.waits.showed(kStallText));
        }
        printPacing(c.name, g);
    }
}

// The real clock, except that a game thread that marked itself sleeps 25 times as long: its
// polls of start and resetRound then notice the end of a step late.
thread_local bool slowPolls = false;
struct SlowPollClock final : platform::os::Clock {
    uint32_t milliseconds() override { return platform::os::clock().milliseconds(); }
    uint64_t counter() override { return platform::os::clock().counter(); }
    uint64_t counterFrequency() override { return platform::os::clock().counterFrequency(); }
    void sleep(uint32_t ms) override { platform::os::clock().sleep(slowPolls ? ms * 25 : ms); }
};

// The participant closes as soon as the last reset reaches it; a host that leaves resetRound
// later still ends cleanly and delivers the whole stream to its spectator.
TEST(NetThreeParties, AHostLateOutOfTheLastResetStillEndsCleanly) {
    SlowPollClock clock;
    const ReportCapture reports(ReportCapture::Fatal::Return);
    ThreeParties g;
    g.host.context.clock = &clock;
    g.host.afterFrame = [](uint32_t) { slowPolls = true; };
    g.run(2, 120);
    expectLockStep(g, 2, 120);
    EXPECT_FALSE(answered(g.host.lobby, kLobbyAnswerFailure));
}

TEST(NetThreeParties, ACutParticipantLinkEndsBothSidesWithTheirFailure) {
    ThreeParties g;
    g.participant.context.playFaults = FaultRule{1, 1.0, 0, false, false, 0, 0};
    g.run(2, 120, false);
    EXPECT_TRUE(g.host.threw);
    EXPECT_TRUE(g.participant.threw);
    EXPECT_TRUE(answered(g.host.lobby, kLobbyAnswerFailure));
    EXPECT_TRUE(answered(g.participant.lobby, kLobbyAnswerFailure));
}

TEST(NetThreeParties, ACutSpectatorLinkEndsTheSpectatorAtTheTimeOut) {
    ThreeParties g;
    g.spectator.context.playFaults = FaultRule{1, 1.0, 0, false, false, 0, 0};
    g.run(2, 120);
    EXPECT_TRUE(g.spectator.threw);
    EXPECT_TRUE(answered(g.spectator.lobby, kLobbyAnswerFailure));
    EXPECT_FALSE(g.host.threw);
    EXPECT_FALSE(g.participant.threw);
    EXPECT_EQ(g.participant.log.rounds, g.host.log.rounds);
}

TEST(NetThreeParties, TheLobbysCancelInPlayEndsTheHostAndThenItsParticipant) {
    ThreeParties g;
    g.host.startHost(2, 120);
    g.participant.start(2, 120);
    ASSERT_TRUE(waitFor(g.host.playing));
    g.host.lobby.send(kLobbyRecordCancelSession);
    g.host.join();
    g.participant.join();
    EXPECT_TRUE(g.host.threw);
    EXPECT_TRUE(answered(g.host.lobby, kLobbyAnswerFailure));
    EXPECT_TRUE(g.participant.threw) << "the host's close breaks its session";
}

// The exit hook of the running game: a level-0 report throws the game exception.
struct GameExitHook {
    GameExitHook() {
        pelReportSetExitHook([](int32_t level) {
            if (level == PEL_REPORT_ERROR) throw LExceptGame();
        });
    }
};

size_t pipeErrors() {
    const std::u16string text = u"Error: [Config::readLoungeData] ラウンジとの通信エラー";
    return size_t(std::count_if(
        ReportCapture::entries().begin(), ReportCapture::entries().end(),
        [&](const ReportCapture::Entry& e) { return e.level == 0 && e.text == text; }));
}

// A lobby pipe that fails in play is a fatal report on the session's thread, where nothing may
// throw: the game thread ends the game as after any fatal report, with the failure record, and
// a failing host's participant ends with it.
TEST(NetThreeParties, ALobbyPipeFailingInPlayEndsTheGameAsAFatalReportDoes) {
    for (const bool spectatorFails : {false, true}) {
        SCOPED_TRACE(spectatorFails ? "spectator" : "host");
        ThreeParties g;  // starts the modules, which set the report defaults
        const ReportCapture reports(ReportCapture::Fatal::Return);
        const GameExitHook hook;
        g.host.startHost(2, 240);
        g.participant.start(2, 240);
        if (spectatorFails) g.spectator.start(2, 240);
        ASSERT_TRUE(waitFor(g.host.playing));
        PlayParty& failing = spectatorFails ? g.spectator : g.host;
        if (spectatorFails) {
            g.host.lobby.send(kLobbyRecordSpectatorExpected,
                              {kSpectatorKey, kSpectatorId, kLocal, kLobbyNoPort});
            ASSERT_TRUE(waitFor(g.spectator.playing));
        }
        failing.lobby.failGameEnd();
        failing.join();
        g.host.join();
        g.participant.join();
        EXPECT_TRUE(failing.threw);
        EXPECT_TRUE(answered(failing.lobby, kLobbyAnswerFailure));
        EXPECT_EQ(pipeErrors(), 1u);
        if (!spectatorFails) {
            EXPECT_TRUE(g.participant.threw) << "the host's close breaks it";
        }
    }
}

// Three players and a spectator: every side consumes the same bundles of all three players'
// words, round by round, from the same seeds.
TEST(NetThreeParties, ThreePlayersAndASpectatorConsumeTheSameBundles) {
    const int32_t port = freeUdpPort();
    const std::vector<uint32_t> ids = {1001, 1002, 1003};
    const uint32_t keys[] = {0x51ED, 0x51EE};
    PlayParty host(port, 0), first(port, 5), second(port, 10), spectator(port, 0);
    const ReportCapture reports(ReportCapture::Fatal::Return);
    host.lobby.sendTable(ids);
    host.lobby.send(kLobbyRecordHost, {2});
    PlayParty* participants[] = {&first, &second};
    for (uint32_t k = 0; k < 2; ++k) {
        host.lobby.send(kLobbyRecordClient, {keys[k], kLocal, kLobbyNoPort});
        participants[k]->lobby.sendTable(ids);
        participants[k]->lobby.send(kLobbyRecordParticipant,
                                    {keys[k], ids[k + 1], kLocal, kLobbyNoPort});
    }
    spectator.lobby.sendTable(ids);
    spectator.lobby.send(kLobbyRecordSpectator,
                         {kSpectatorKey, kSpectatorId, kLocal, kLobbyNoPort});

    host.startHost(2, 120);
    first.start(2, 120);
    second.start(2, 120);
    spectator.start(2, 120);
    if (waitFor(host.playing))
        host.lobby.send(kLobbyRecordSpectatorExpected,
                        {kSpectatorKey, kSpectatorId, kLocal, kLobbyNoPort});
    for (PlayParty* party : {&host, &first, &second, &spectator}) party->join();

    for (const PlayParty* party : {&host, &first, &second, &spectator}) {
        ASSERT_TRUE(party->created);
        EXPECT_FALSE(party->threw) << whyThrew(*party);
    }
    EXPECT_EQ(first.localIndex, 1);
    EXPECT_EQ(second.localIndex, 2);
    EXPECT_EQ(spectator.localIndex, -2);
    ASSERT_EQ(host.log.rounds.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(host.log.rounds[r].size(), 120u);
        for (const PlayParty* other : {&first, &second, &spectator})
            EXPECT_EQ(other->log.rounds[r], host.log.rounds[r]) << "round " << r;
        // Every player's pattern reaches everyone; the fourth word stays empty.
        uint32_t pressed[4] = {};
        for (const FrameWords& words : host.log.rounds[r])
            for (size_t i = 0; i < 4; ++i) pressed[i] |= words[i];
        EXPECT_NE(pressed[0], 0u);
        EXPECT_NE(pressed[1], 0u);
        EXPECT_NE(pressed[2], 0u);
        EXPECT_EQ(pressed[3], 0u);
    }
    for (const PlayParty* other : {&first, &second, &spectator})
        EXPECT_EQ(other->log.seeds, host.log.seeds);
    EXPECT_EQ(first.delay, host.delay);
    EXPECT_EQ(second.delay, host.delay);
}

}  // namespace
}  // namespace tessera::test
