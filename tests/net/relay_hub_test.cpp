// The host's relay hub over loopback: spectators prove themselves, wait for the lobby, and get
// the stream from its first byte; and the spectator's buffering of what arrives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "net/play_messages.h"
#include "net/relay_hub.h"
#include "net/spectator_client.h"
#include "net/wire_messages.h"
#include "platform/os/clock.h"
#include "tests/net/support/play_bench.h"
#include "tests/net/support/setup_party.h"

namespace tessera::test {
namespace {

constexpr uint32_t kGameId = 0x5EA1;
constexpr uint32_t kVersion = 3;
const PEL_UDP_PARAMS kParams{1023, 256, 256, 600, 11776};

struct Hub {
    Hub() {
        startNetModules();
        context.gameId = kGameId;
        context.gameVersion = kVersion;
        context.clock = &clock;
        NetPlayerTable table{};
        table.count = 2;
        hub = std::make_unique<NetRelayHub>(context, table);
        pelUdpHost(&host, 0, &kParams);
    }
    ~Hub() {
        hub.reset();
        for (PEL_UDP* client : clients) pelUdpClose(client);
        pelUdpClose(host);
    }

    // A new spectator's client session, connected to the host.
    PEL_UDP* connect() {
        PEL_UDP* client = nullptr;
        const std::u16string local = u"127.0.0.1";
        pelUdpConnect(&client, local.c_str(), pelUdpGetLocalPort(host), &kParams);
        clients.push_back(client);
        for (int i = 0; i < 10 && pelUdpGetState(client) != PEL_OK; ++i) pump();
        return client;
    }
    void pump(int count = 1) {
        for (int i = 0; i < count; ++i) {
            pelUdpReceivePump(host);
            hub->pump(host, nullptr);
            pelUdpSendPump(host);
            for (PEL_UDP* client : clients) pelUdpUpdate(client);
        }
    }
    void hello(PEL_UDP* client, uint32_t key, uint32_t id) {
        const auto block = netEncodeHello({kNetHelloSpectator, key, id});
        pelUdpSend(client, nullptr, 0, block.data(), kNetHelloSize);
        pump(3);
    }
    // Hello, accept and description, version answer: the entry waits in state 3.
    PEL_UDP* toStateThree(uint32_t key, uint32_t id) {
        PEL_UDP* client = connect();
        hello(client, key, id);
        const auto answer = netEncodeVersionAnswer({kGameId, kVersion});
        sendMessage(client, Bytes(answer.begin(), answer.end()));
        pump(3);
        takeMessages(client, kNetKeepAliveToPeer);  // the accept and the description
        return client;
    }

    platform::os::ManualClock clock;
    NetContext context;
    std::unique_ptr<NetRelayHub> hub;
    PEL_UDP* host = nullptr;
    std::vector<PEL_UDP*> clients;
};

// A stream of a round's start, go and frames, with a frame split over the first page's end.
Bytes roundStream(uint32_t frames) {
    Bytes stream;
    const auto start = netEncodeRoundStart(0x1234);
    stream.insert(stream.end(), start.begin(), start.end());
    stream.push_back(kNetGo);
    for (uint32_t f = 0; f < frames; ++f) {
        const uint32_t words[4] = {f, f * 3, 0, 0};
        const auto frame = netEncodeFrame(words);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

TEST(NetRelayHub, ALateSpectatorGetsTheStreamFromItsFirstByteWithSplitRecordsWhole) {
    Hub h;
    // 8092 is not a multiple of 17: frames cross every page boundary.
    const Bytes stream = roundStream(1000);
    for (size_t at = 0; at < stream.size(); at += 100)
        h.hub->append(stream.data() + at, uint32_t(std::min<size_t>(100, stream.size() - at)));
    EXPECT_EQ(h.hub->pageCount(), (stream.size() + kNetPageBytes - 1) / kNetPageBytes);

    PEL_UDP* client = h.toStateThree(0xAB, 9);
    ASSERT_EQ(h.hub->pendingState(9), 3);
    h.hub->addTarget(0xAB, 9, 0, -1);
    h.pump();
    ASSERT_EQ(h.hub->activeCount(), 1u);
    Bytes received;
    for (int i = 0; i < 2000 && received.size() < stream.size(); ++i) {
        h.pump();
        for (const Bytes& m : takeMessages(client, kNetKeepAliveToPeer))
            received.insert(received.end(), m.begin(), m.end());
    }
    EXPECT_EQ(received, stream);

    // Read as records, each whole.
    NetByteRing ring;
    ASSERT_TRUE(ring.push(received.data(), uint32_t(received.size())));
    const NetStreamScan scan = netScanStream(ring);
    EXPECT_EQ(scan.frames, 1000u);
    EXPECT_FALSE(scan.bad);

    // At the close the spectator gets the end mark and goes once it acknowledged everything.
    h.hub->setClosing();
    bool ended = false;
    for (int i = 0; i < 100 && h.hub->activeCount() != 0; ++i) {
        h.pump();
        for (const Bytes& m : takeMessages(client, kNetKeepAliveToPeer))
            ended = ended || m == Bytes{kNetEndOfStream};
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(h.hub->activeCount(), 0u);
}

TEST(NetRelayHub, APendingSpectatorIsDroppedAfterTenIdleSecondsUnlessItReachedStateThree) {
    Hub h;
    h.connect();  // says nothing
    h.toStateThree(0xAB, 9);
    ASSERT_EQ(h.hub->pendingCount(), 2u);
    h.clock.advanceMilliseconds(kNetHubIdleMs - 1);
    h.pump();
    EXPECT_EQ(h.hub->pendingCount(), 2u);
    h.clock.advanceMilliseconds(1);
    h.pump();
    EXPECT_EQ(h.hub->pendingCount(), 1u);
    EXPECT_EQ(h.hub->pendingState(9), 3);
    h.clock.advanceMilliseconds(10 * kNetHubIdleMs);
    h.pump();
    EXPECT_EQ(h.hub->pendingState(9), 3) << "state 3 waits for the lobby without limit";
}

TEST(NetRelayHub, TheLobbysGoneRemovesAWaitingSpectatorAndALaterAnnouncementFindsNone) {
    Hub h;
    h.toStateThree(0xAB, 9);
    h.hub->removeSpectator(9);
    EXPECT_EQ(h.hub->pendingCount(), 0u);
    h.hub->addTarget(0xAB, 9, 0x7F000001, -1);
    h.pump(3);
    EXPECT_EQ(h.hub->activeCount(), 0u);
    EXPECT_EQ(h.hub->targetCount(), 1u) << "the announcement stays, for punching only";
}

TEST(NetRelayHub, ASecondHelloWithABoundIdentifierAndASeventeenthSpectatorAreDropped) {
    Hub h;
    h.toStateThree(0xAB, 9);
    PEL_UDP* twin = h.connect();
    h.hello(twin, 0xCD, 9);
    EXPECT_EQ(h.hub->pendingCount(), 1u) << "the twin's connection is closed";

    for (uint32_t id = 100; id < 117; ++id) {
        h.toStateThree(id, id);
        h.hub->addTarget(id, id, 0, -1);
        h.pump();
    }
    EXPECT_EQ(h.hub->activeCount(), kNetHubActive);
    EXPECT_EQ(h.hub->pendingState(116), -1) << "the seventeenth is closed";
}

// The spectator's side: what arrives is buffered until 120 frames or the end mark.
struct SpectatorSide {
    SpectatorSide() {
        NetHandover handover = pair.participantHandover(0);
        handover.role = NetRole::Spectator;
        data = std::make_unique<NetSpectatorData>(context, handover);
    }
    // With `thenClose` the host's session closes after the bytes, before the spectator reads.
    void deliver(const Bytes& bytes, bool thenClose = false) {
        for (size_t at = 0; at < bytes.size(); at += 256)
            sendMessage(pair.peer, Bytes(bytes.begin() + at,
                                         bytes.begin() + std::min(at + 256, bytes.size())));
        for (int i = 0; i < 4; ++i) {
            pair.pump();
            pelUdpUpdate(data->main);
        }
        if (thenClose) {
            pelUdpClose(std::exchange(pair.peer, nullptr));
            pelUdpUpdate(data->main);
        }
        data->poll();
    }
    bool buffering() const { return (data->flags & kNetSpectatorBuffering) != 0; }

    SessionPair pair;
    NetContext context;
    std::unique_ptr<NetSpectatorData> data;
};

TEST(NetSpectator, BufferingHoldsUntilOneHundredTwentyFramesOrTheEndMark) {
    SpectatorSide s;
    const Bytes stream = roundStream(120);
    s.deliver(Bytes(stream.begin(), stream.end() - 17));  // 119 frames
    EXPECT_TRUE(s.buffering());
    s.deliver(Bytes(stream.end() - 17, stream.end()));
    EXPECT_FALSE(s.buffering());

    SpectatorSide ending;
    Bytes few = roundStream(5);
    few.push_back(kNetEndOfStream);
    ending.deliver(few);
    EXPECT_FALSE(ending.buffering());
    EXPECT_NE(ending.data->flags & kNetSpectatorEnd, 0u);

    // The host closed at once after the end mark: the frames before it are read all the same.
    SpectatorSide closed;
    closed.deliver(few, true);
    EXPECT_FALSE(closed.buffering());
    EXPECT_EQ(closed.data->flags & (kNetSpectatorEnd | kNetSpectatorError), kNetSpectatorEnd);

    SpectatorSide bad;
    bad.deliver({kNetGo, 0x42});
    EXPECT_NE(bad.data->flags & kNetSpectatorError, 0u) << "a code no record has";
}

}  // namespace
}  // namespace tessera::test
