// The game side of a participant's session: its waits on the delivery thread, the lobby's
// cancel in play, and the close.
#include <gtest/gtest.h>

#include "net/deliver_net.h"
#include "net/lobby_records.h"
#include "render3d/diagnostics/LExceptGame.h"
#include "tests/net/support/fake_lobby.h"
#include "tests/net/support/play_bench.h"

namespace tessera::test {
namespace {

// Counts the waits' message pumps.
class CountingPump final : public NetMessagePump {
public:
    bool pumpMessages() override {
        ++count;
        return true;
    }
    int count = 0;
};

struct GameSide {
    explicit GameSide(uint32_t otherLatency = 0) {
        context.lobby = &lobby.link();
        context.pump = &pump;
        NetHandover handover = pair.participantHandover(0, otherLatency);
        net = std::make_unique<NetDeliverClient>(context);
        initialised = net->init(handover);
    }
    // A broken link ends the close's flush at once.
    ~GameSide() {
        breakLink();
        net.reset();
    }
    void breakLink() {
        if (pair.host) pelUdpClose(pair.host);
        pair.host = nullptr;
    }
    // Queues a bundle for the game as the thread would.
    void deliver(uint32_t word) {
        DataCommon& data = *net->data();
        std::lock_guard guard(data.lock);
        data.flags |= kNetFlagRunning;
        NetBundle bundle{};
        bundle.input[1] = word;
        data.bundles.push(bundle);
    }
    uint32_t word(int32_t player) {
        NetInputSource source{};
        EXPECT_TRUE(net->getPlayerInput(&source, player));
        return netPackInput(source, 16);
    }

    SessionPair pair;
    FakeLobby lobby;
    CountingPump pump;
    NetContext context;
    std::unique_ptr<NetDeliverClient> net;
    bool initialised = false;
};

TEST(NetGameSide, BeforeTheGoNextFrameIsTrueOnlyWhenTheTickHadAlreadyCome) {
    GameSide g;
    ASSERT_TRUE(g.initialised);
    EXPECT_EQ(g.lobby.answers(), std::vector<uint32_t>{kLobbyAnswerRunning});
    // No round has started, so the thread wakes nobody.
    g.net->data()->event.set();
    EXPECT_TRUE(g.net->nextFrame());
    EXPECT_FALSE(g.net->nextFrame()) << "waits once for the tick, then gives up";
    EXPECT_FALSE(g.net->isReady());
}

TEST(NetGameSide, ALatencyBeyondTwoSecondsIsRefused) {
    // The latencies come from the host's connect info: a hostile host could ask for an input
    // ring of any size.
    for (uint32_t latency : {kNetMaxInputDelay + 1, 0x80000000u, 0xFFFFFFFFu}) {
        GameSide g(latency);
        EXPECT_FALSE(g.initialised) << latency;
        EXPECT_EQ(g.lobby.answers(), std::vector<uint32_t>{kLobbyAnswerFailure}) << latency;
    }
    GameSide limit(kNetMaxInputDelay);
    EXPECT_TRUE(limit.initialised);
}

TEST(NetGameSide, EveryWaitingBundleIsTakenAtOnce) {
    GameSide g;
    g.deliver(0x11);
    g.deliver(0x22);
    EXPECT_TRUE(g.net->nextFrame());
    EXPECT_EQ(g.word(1), 0x11u);
    EXPECT_TRUE(g.net->isReady());
    EXPECT_TRUE(g.net->nextFrame());
    EXPECT_EQ(g.word(1), 0x22u);
    NetInputSource source{};
    EXPECT_FALSE(g.net->getPlayerInput(&source, 2)) << "past the player count";
    EXPECT_FALSE(g.net->getPlayerInput(&source, -1));
}

TEST(NetGameSide, TheLobbysCancelInPlayEndsTheNextFrameWithFailure) {
    GameSide g;
    g.deliver(1);
    ASSERT_TRUE(g.net->nextFrame());
    g.lobby.answers();
    g.lobby.send(kLobbyRecordCancelSession);
    EXPECT_THROW(for (int i = 0; i < 10000; ++i) g.net->nextFrame(), LExceptGame);
    EXPECT_EQ(g.net->data()->error, 1u);
    EXPECT_EQ(g.lobby.answers(), std::vector<uint32_t>{kLobbyAnswerFailure});
    g.net->close();
    EXPECT_EQ(g.lobby.answers(), std::vector<uint32_t>{kLobbyAnswerFinished});
}

TEST(NetGameSide, TheCloseFlushEndsAtOnceOnABrokenLink) {
    GameSide g;
    // The host never acknowledges: the participant's keep-alives stay unacknowledged, and a
    // flush on a live link would wait for the session's time-out.
    g.breakLink();
    g.pump.count = 0;
    g.net->close();
    EXPECT_LE(g.pump.count, 2);
    const std::vector<uint32_t> answers = g.lobby.answers();
    EXPECT_EQ(answers.back(), kLobbyAnswerFinished);
}

}  // namespace
}  // namespace tessera::test
