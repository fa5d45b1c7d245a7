// Set-up of host, participant and spectator on loopback, each with its own fake lobby and
// thread; the tests stop where the set-up hands its sessions to the delivery side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby_records.h"
#include "net/wire_messages.h"
#include "platform/net/winsock.h"
#include "tests/net/support/setup_party.h"

namespace tessera::test {
namespace {

// The last word of a client or peer record is the relay port; this value gives that record no
// relay path, as against the relay test, which puts real ports there.
constexpr uint32_t kNone = kLobbyNoPort;

// The host hears the identifier table, then the host record, then the client record with the
// shared key, the loopback address and no relay port.
void describeHost(FakeLobby& lobby, uint32_t key = kKey) {
    lobby.sendTable(kIds);
    lobby.send(kLobbyRecordHost, {1});
    lobby.send(kLobbyRecordClient, {key, kLocal, kNone});
}

// A participant or spectator hears the same table, then one record of its role carrying key,
// identifier, address and no relay port.
void describePeer(FakeLobby& lobby, uint32_t role, uint32_t key, uint32_t id) {
    lobby.sendTable(kIds);
    lobby.send(role, {key, id, kLocal, kNone});
}

// Collects the lobby's answers until one of that type came (bounded: about 20 s).
std::vector<uint32_t> answersUntil(FakeLobby& lobby, uint32_t type) {
    std::vector<uint32_t> all;
    // Each pass drains what the lobby has and then waits 10 ms, so 2000 passes bound the wait. The
    // loop stops only when the newest answer collected is the wanted type.
    for (int i = 0; i < 2000; ++i) {
        for (uint32_t t : lobby.answers()) all.push_back(t);
        if (!all.empty() && all.back() == type) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return all;
}

// All three parties use one port. The host serves the spectator before its participant arrives,
// and the set-up ends with a handover for the two players and a pending entry for the spectator.
TEST(NetSetup, HostParticipantAndSpectatorAgreeOnTheTable) {
    const int32_t port = freeUdpPort();
    SetupParty host(port), participant(port), spectator(port);
    describeHost(host.lobby);
    describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
    describePeer(spectator.lobby, kLobbyRecordSpectator, kSpectatorKey, 77);

    host.startHost();
    spectator.start();
    // The spectator's hello is taken while the host still waits for its participant.
    EXPECT_EQ(answersUntil(spectator.lobby, kLobbyAnswerHandshake),
              (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                     kLobbyAnswerHandshake}));
    // The participant starts only after the spectator's handshake, so the host is proven to take a
    // spectator while it still waits.
    participant.start();
    participant.join();
    participant.pumpUntilEnded(host);
    host.join();
    ASSERT_TRUE(host.handover());
    ASSERT_TRUE(participant.handover());
    const NetHandover& h = *host.handover();
    const NetHandover& p = *participant.handover();
    EXPECT_EQ(h.localIndex, 0);
    EXPECT_EQ(p.localIndex, 1);
    for (const NetHandover* side : {&h, &p}) {
        EXPECT_EQ(side->table.count, 2u);
        EXPECT_EQ(side->table.players[0].id, kIds[0]);
        EXPECT_EQ(side->table.players[1].id, kIds[1]);
        EXPECT_EQ(std::u16string(side->table.players[1].name), u"player1");
        EXPECT_EQ(side->table.players[1].connect, 0);
        EXPECT_EQ(side->table.players[0].latency, 0u);
    }
    // An echo comes back a tick later at the soonest, which counts as a frame; how much later
    // depends on how the machine schedules both loops, so that is printed, not asserted.
    EXPECT_GE(h.table.players[1].latency, 1u);
    // Both sides end with the same latency figure for the guest, so the value the host measured is
    // the one the participant received.
    EXPECT_EQ(p.table.players[1].latency, h.table.players[1].latency);
    std::printf("loopback latency: %u frames\n", h.table.players[1].latency);
    EXPECT_TRUE(h.clients[0]);
    // A participant that got through on the main path has its accepted session equal to its main
    // session.
    EXPECT_EQ(p.accepted, p.main);
    ASSERT_EQ(h.pending.size(), 1u);  // the spectator, for the relay
    // Kind 3 matches the state a spectator waits in for the lobby on the relay hub.
    EXPECT_EQ(h.pending[0].kind, 3u);
    EXPECT_EQ(h.pending[0].key, kSpectatorKey);
    EXPECT_EQ(h.pending[0].id, 77u);
    // The host answers waiting, then one handshake answer per peer: one for the spectator and one
    // for the participant.
    EXPECT_EQ(
        host.lobby.answers(),
        (std::vector<uint32_t>{kLobbyAnswerWaiting, kLobbyAnswerHandshake, kLobbyAnswerHandshake}));
    EXPECT_EQ(participant.lobby.answers(),
              (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                     kLobbyAnswerHandshake, kLobbyAnswerHandshake}));

    // The spectator waits for a description only the relay hub sends: the lobby cancels it.
    spectator.lobby.send(kLobbyRecordCancelSession);
    spectator.join();
    EXPECT_TRUE(spectator.threw);
    EXPECT_EQ(spectator.lobby.answers(),
              (std::vector<uint32_t>{kLobbyAnswerFinished, kLobbyAnswerFailure}));
}

// The same fault rule on both main paths delays every block by exactly 3 ticks each way; the fixed
// seed keeps the rule's random choices repeatable.
TEST(NetSetup, LatencyFollowsAFakeDelayEachWay) {
    const uint32_t delay = 3;
    const int32_t port = freeUdpPort();
    SetupParty host(port), participant(port);
    describeHost(host.lobby);
    describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
    const platform::net::FaultRule rule{.seed = 5, .delayMin = delay, .delayMax = delay};
    host.context.mainFaults = rule;
    participant.context.mainFaults = rule;
    host.startHost();
    participant.start();
    participant.join();
    participant.pumpUntilEnded(host);
    host.join();
    ASSERT_TRUE(host.handover());
    ASSERT_TRUE(participant.handover());
    // The participant's own blocks wait `delay` of its flushes, so each echo comes back at
    // least that many of its ticks later: half as many frames, rounded up, more than the one
    // frame of a link without delay. The host's delay and the machine's pace only add to it.
    const uint32_t latency = host.handover()->table.players[1].latency;
    // With a delay of 3 this bound is (3 + 1) / 2 = 2 frames.
    EXPECT_GE(latency, (delay + 1) / 2);
    std::printf("latency over %u ticks of delay each way: %u frames\n", delay, latency);
    EXPECT_EQ(participant.handover()->table.players[1].latency, latency);
    // The host's input delay follows the measured latency.
    EXPECT_EQ(host.handover()->table.inputDelay(), latency);
}

TEST(NetSetup, WithTheMainPathBlockedTheParticipantComesThroughTheRelayPath) {
    namespace net = platform::net;
    // A bare loopback socket on a port the system picks stands in for the relay server, and only
    // counts what reaches it.
    const net::Socket relay = net::udpSocket();
    net::setNonBlocking(relay, true);
    ASSERT_EQ(net::bindSocket(relay, {kLocal, 0}), 0);
    net::Address relayAddress;
    net::localAddress(relay, relayAddress);
    const uint32_t hostRelayPort = static_cast<uint32_t>(freeUdpPort());
    const uint32_t peerRelayPort = static_cast<uint32_t>(freeUdpPort());

    const int32_t port = freeUdpPort();
    SetupParty host(port), participant(port);
    // Each side's relay record gives the relay's address and port and its own relay port. Each
    // side's role record names the other side's relay port, so the two paths meet.
    host.lobby.send(kLobbyRecordRelay, {kLocal, relayAddress.port, hostRelayPort});
    host.lobby.send(kLobbyRecordPlayerCount, {2});
    host.lobby.sendPlayer(kIds[0], "host");
    host.lobby.sendPlayer(kIds[1], "guest");
    host.lobby.send(kLobbyRecordHost, {1});
    host.lobby.send(kLobbyRecordClient, {kKey, kLocal, peerRelayPort});
    participant.lobby.send(kLobbyRecordRelay, {kLocal, relayAddress.port, peerRelayPort});
    participant.lobby.send(kLobbyRecordPlayerCount, {2});
    participant.lobby.sendPlayer(kIds[0], "host");
    participant.lobby.sendPlayer(kIds[1], "guest");
    participant.lobby.send(kLobbyRecordParticipant, {kKey, kIds[1], kLocal, hostRelayPort});
    // A loss rate of 1.0 drops everything on the participant's main path, so only the relay path
    // can carry the set-up.
    participant.context.mainFaults = platform::net::FaultRule{.lossRate = 1.0};

    host.startHost();
    participant.start();
    participant.join();
    participant.pumpUntilEnded(host);
    host.join();
    ASSERT_TRUE(host.handover());
    ASSERT_TRUE(participant.handover());
    // connect is 1 on both sides here, against 0 in the first test, for a player reached over the
    // relay.
    EXPECT_EQ(host.handover()->table.players[1].connect, 1);
    EXPECT_EQ(participant.handover()->table.players[1].connect, 1);
    EXPECT_EQ(participant.handover()->accepted, participant.handover()->relay.session);

    int keepAlives = 0;
    uint8_t buffer[16];
    net::Address from;
    // The socket does not block, so the loop only drains datagrams already queued. It counts those
    // one byte long and zero, which are the keep-alives.
    for (int i = 0; i < 100; ++i)
        if (net::recvFrom(relay, buffer, sizeof buffer, from) == 1 && buffer[0] == 0) ++keepAlives;
    EXPECT_GE(keepAlives, 2);  // one from each side when its relay path opened
    net::closeSocket(relay);
}

// A peer with a key one off is refused, and the host keeps listening, so the right participant
// that follows still completes set-up.
TEST(NetSetup, AWrongKeyClosesOnlyThatConnection) {
    const int32_t port = freeUdpPort();
    SetupParty host(port), stranger(port), participant(port);
    describeHost(host.lobby);
    describePeer(stranger.lobby, kLobbyRecordParticipant, kKey + 1, kIds[1]);
    describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
    host.startHost();
    stranger.start();
    stranger.join();
    // The stranger's lobby sees a connection and then two failures, with no handshake answer.
    EXPECT_TRUE(stranger.threw);  // its session was closed: disconnected
    EXPECT_EQ(stranger.lobby.answers(),
              (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                     kLobbyAnswerFailure, kLobbyAnswerFailure}));
    participant.start();
    participant.join();
    participant.pumpUntilEnded(host);
    host.join();
    EXPECT_TRUE(host.handover());
    EXPECT_TRUE(participant.handover());
}

TEST(NetSetup, AnotherGameOrVersionEndsBothSides) {
    const struct {
        uint32_t gameId, version, record;
    } cases[] = {{0x5EA2, 3, kLobbyAnswerGameMismatch}, {0x5EA1, 4, kLobbyAnswerVersionMismatch}};
    // Each case changes only the participant's game identifier or version. The mismatch answer
    // names which one differed, and both sides then fail.
    for (const auto& c : cases) {
        const int32_t port = freeUdpPort();
        SetupParty host(port), participant(port, c.gameId, c.version);
        describeHost(host.lobby);
        describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
        host.startHost();
        participant.start();
        host.join();
        participant.join();
        EXPECT_TRUE(host.threw);
        EXPECT_TRUE(participant.threw);
        EXPECT_EQ(host.lobby.answers(),
                  (std::vector<uint32_t>{kLobbyAnswerWaiting, kLobbyAnswerHandshake, c.record,
                                         kLobbyAnswerFailure}));
        EXPECT_EQ(participant.lobby.answers(),
                  (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                         kLobbyAnswerHandshake, c.record, kLobbyAnswerFailure}));
    }
}

// The cancel is queued before start, so each role meets it during set-up. A spectator answers
// finished before failing, where the host and participant answer failure twice.
TEST(NetSetup, ACancelFromTheLobbyEndsSetUp) {
    const struct {
        uint32_t role;
        std::vector<uint32_t> answers;
    } cases[] = {
        {kLobbyRecordHost, {kLobbyAnswerWaiting, kLobbyAnswerFailure, kLobbyAnswerFailure}},
        {kLobbyRecordParticipant,
         {kLobbyAnswerConnecting, kLobbyAnswerFailure, kLobbyAnswerFailure}},
        {kLobbyRecordSpectator,
         {kLobbyAnswerConnecting, kLobbyAnswerFinished, kLobbyAnswerFailure}},
    };
    for (const auto& c : cases) {
        SetupParty party(freeUdpPort());
        if (c.role == kLobbyRecordHost)
            describeHost(party.lobby);
        else
            describePeer(party.lobby, c.role, kKey, kIds[1]);
        party.lobby.send(kLobbyRecordCancelSetup);
        party.start();
        party.join();
        EXPECT_TRUE(party.threw) << c.role;
        EXPECT_EQ(party.lobby.answers(), c.answers) << c.role;
    }
}

// A host on the main port that runs only the start of the protocol: it accepts the first hello,
// then either falls silent or sends its description once the version answer came.
class ScriptedHost {
public:
    // Listens on a port of its own (port()) at once.
    explicit ScriptedHost(std::optional<NetDescription> description) : description_(description) {
        // Port 0 lets the system pick the port. If hosting fails, no thread runs, and port()
        // answers 0.
        const PEL_UDP_PARAMS params{1023, 256, 256, 600, 11776};
        if (pelUdpHost(&host_, 0, &params) == PEL_OK) thread_ = std::thread([this] { run(); });
    }
    ~ScriptedHost() {
        // The thread is joined before the host is closed, so run() never touches a closed session.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (host_) pelUdpClose(host_);
    }
    int32_t port() const { return host_ ? pelUdpGetLocalPort(host_) : 0; }

private:
    void run() {
        PEL_UDP* host = host_;
        PEL_UDP* peer = nullptr;
        bool accepted = false, silent = false;
        // The pass count bounds the script, and stop_ ends it early when the host is destroyed.
        for (int i = 0; i < 4000 && !stop_; ++i) {  // 10 ms a pass: at most 40 s
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // A silent host does no update at all, so nothing the participant sends, the version
            // answer included, is ever acknowledged.
            if (silent) continue;
            pelUdpUpdate(host);
            if (!peer && pelUdpAccept(host, &peer) != PEL_OK) continue;
            uint8_t bytes[256];
            uint32_t length = 0;
            if (!accepted) {
                // The first hello is taken from the latest unreliable block; anything that does
                // not decode as a hello is ignored.
                if (pelUdpReceiveLatest(peer, &length, bytes, sizeof bytes) != PEL_OK ||
                    !netDecodeHello(bytes, length))
                    continue;
                const auto accept = netEncodeWord(uint32_t(kNetAccept));
                pelUdpSend(peer, accept.data(), kNetWordSize, nullptr, 0);
                accepted = true;
                if (!description_) {
                    // The send pump runs once here because the host goes silent right after and
                    // would never push the accept out.
                    pelUdpSendPump(host);  // the accept goes out, then nothing more
                    silent = true;
                }
                continue;
            }
            // Each version answer that arrives reliably is answered with the scripted description,
            // whether or not its fields fit the participant.
            if (pelUdpReceiveReliable(peer, &length, bytes, sizeof bytes) != PEL_OK ||
                !netDecodeVersionAnswer(bytes, length))
                continue;
            const auto d = netEncodeDescription(*description_);
            pelUdpSend(peer, d.data(), kNetDescriptionSize, nullptr, 0);
        }
    }

    PEL_UDP* host_ = nullptr;
    std::optional<NetDescription> description_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(NetSetup, ASilentHostEndsTheParticipantsSetUpAtTheTimeOut) {
    startNetModules();
    ScriptedHost host(std::nullopt);
    SetupParty participant(host.port());
    participant.context.transport.timeout = 10;  // pumps with the version answer unacknowledged
    describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
    participant.start();
    participant.join();
    EXPECT_TRUE(participant.threw);
    EXPECT_EQ(
        participant.lobby.answers(),
        (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected, kLobbyAnswerHandshake,
                               kLobbyAnswerFailure, kLobbyAnswerFailure}));
}

TEST(NetSetup, ADescriptionOutOfOrderIsAProtocolError) {
    // Each pair differs in count, index or both from 2 and 1, the participant's place in the first
    // test's two-player table.
    const struct { uint32_t count, index; } cases[] = {{2, 2}, {3, 1}, {5, 1}, {2, 7}};
    for (const auto& c : cases) {
        startNetModules();
        ScriptedHost host(NetDescription{0x5EA1, 3, c.count, c.index});
        SetupParty participant(host.port());
        describePeer(participant.lobby, kLobbyRecordParticipant, kKey, kIds[1]);
        participant.start();
        participant.join();
        EXPECT_TRUE(participant.threw) << c.count << " " << c.index;
        EXPECT_EQ(participant.lobby.answers(),
                  (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                         kLobbyAnswerHandshake, kLobbyAnswerFailure,
                                         kLobbyAnswerFailure}))
            << c.count << " " << c.index;
    }
}

// A spectator accepts the same description that would place a participant at index 1, and its
// local index is -2 whatever the description's index says.
TEST(NetSetup, ASpectatorTakesTheDescriptionWhateverItsIndex) {
    startNetModules();
    ScriptedHost host(NetDescription{0x5EA1, 3, 2, 1});
    SetupParty spectator(host.port());
    describePeer(spectator.lobby, kLobbyRecordSpectator, kSpectatorKey, 77);
    spectator.start();
    spectator.join();
    ASSERT_TRUE(spectator.handover());
    EXPECT_EQ(spectator.handover()->role, NetRole::Spectator);
    EXPECT_EQ(spectator.handover()->localIndex, -2);
    EXPECT_EQ(spectator.handover()->table.count, 2u);
    // The spectator's answers end at the handshake, with no failure.
    EXPECT_EQ(spectator.lobby.answers(),
              (std::vector<uint32_t>{kLobbyAnswerConnecting, kLobbyAnswerConnected,
                                     kLobbyAnswerHandshake}));
}

}  // namespace
}  // namespace tessera::test
