/*
 * Tests of UDP sessions over loopback: a host, a client connected to it and the peer the host
 * accepts for that client, all driven by pelUdpUpdate pumps on each end. Reliable streams are
 * checked under fault rules, along with latest-only unreliable receipt, length limits, time-outs,
 * resets and closing. Raw loopback sockets stand in for remote clients to test the waiting-peer
 * limit, the one-shot skip-next-send flag and short datagrams. Each test runs in the socket
 * fixture, and TearDown closes whatever client and host remain.
 */
#include "framework/socket/udp.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/socket/udp_session.h"
#include "platform/net/winsock.h"
#include "tests/framework/socket/socket_fixture.h"

namespace framework::socket::testing {
namespace {

namespace net = platform::net;
using Bytes = std::vector<uint8_t>;

// Parameters shared by most tests; the time-out test reads its timeout field, and messages up to
// 256 bytes pass while 257 are refused.
constexpr PEL_UDP_PARAMS kParams{1023, 256, 256, 600, 11776};

// Declared ahead so that openHost can take it before its definition further down.
struct RawClients;

class UdpSessionTest : public SocketModule {
protected:
    // A host on an ephemeral loopback port and a client connected to it, the peer accepted.
    void connect() {
        ASSERT_EQ(pelUdpHost(&host, 0, &kParams), PEL_OK);
        port = pelUdpGetLocalPort(host);
        ASSERT_EQ(pelUdpConnect(&client, u"127.0.0.1", port, &kParams), PEL_OK);
        // Right after connect the client is still in its handshake, so its state reads PEL_E_BUSY.
        EXPECT_EQ(pelUdpGetState(client), PEL_E_BUSY);
        // Pumps both ends up to 1000 rounds, stopping once the host has yielded the peer and the
        // client's state has turned to PEL_OK.
        for (int i = 0; i < 1000 && (peer == nullptr || pelUdpGetState(client) != PEL_OK); ++i) {
            pelUdpUpdate(host);
            pelUdpUpdate(client);
            // Accept is tried each round until it yields the peer; TearDown never closes the peer
            // itself.
            if (peer == nullptr) pelUdpAccept(host, &peer);
        }
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(pelUdpGetState(client), PEL_OK);
    }
    // A host on an ephemeral loopback port, reached by `hellos` raw clients (each one a
    // waiting peer after one receive pump).
    void openHost(RawClients& raw, int hellos, const PEL_UDP_PARAMS& params = kParams);
    // The client goes first, then the host, then the module's own tear-down; a test that closes
    // one itself nulls the pointer so it is not closed twice.
    void TearDown() override {
        if (client) pelUdpClose(client);
        if (host) pelUdpClose(host);
        SocketModule::TearDown();
    }
    // One round: the client's pump first, then the host's.
    void pump() {
        pelUdpUpdate(client);
        pelUdpUpdate(host);
    }
    PEL_UDP* host = nullptr;
    PEL_UDP* client = nullptr;
    PEL_UDP* peer = nullptr;
    uint16_t port = 0;
};

// Seeded, so each run sends the same list: count messages of 1 to 256 random bytes each.
std::vector<Bytes> randomMessages(uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<Bytes> messages;
    for (int i = 0; i < count; ++i) {
        Bytes m(random() % 256 + 1);
        for (uint8_t& b : m) b = static_cast<uint8_t>(random());
        messages.push_back(m);
    }
    return messages;
}

// One direction of a reliable exchange: queues what fits, collects what arrives.
struct Stream {
    PEL_UDP* from;
    PEL_UDP* to;
    std::vector<Bytes> sent;
    // Index of the first message pelUdpSend has not yet accepted; messages are queued strictly in
    // order.
    size_t queued = 0;
    std::vector<Bytes> received;

    // Queues messages until pelUdpSend refuses one, leaving the rest for a later step. It then
    // drains every reliable message waiting at the receiving end; PEL_OK with a length of zero
    // means nothing is left.
    void step() {
        while (queued < sent.size() &&
               pelUdpSend(from, sent[queued].data(), uint32_t(sent[queued].size()), nullptr, 0) ==
                   PEL_OK) {
            ++queued;
        }
        uint8_t buffer[256];
        uint32_t length = 0;
        while (pelUdpReceiveReliable(to, &length, buffer, sizeof buffer) == PEL_OK && length != 0)
            received.emplace_back(buffer, buffer + length);
    }
};

// Each fault rule gets a fresh connection. A thousand messages go each way, and the test pumps for
// up to 100000 rounds until all have arrived; each received list must equal its sent list exactly,
// so no loss, repeat or reordering survives.
TEST_F(UdpSessionTest, ReliableMessagesArriveOnceAndInOrderUnderEveryFaultRule) {
    struct Case {
        const char* name;
        net::FaultRule rule;
    };
    const Case cases[] = {
        {"none", {}},
        {"20% loss", {.seed = 7, .lossRate = 0.2}},
        {"every third dropped", {.dropEvery = 3}},
        {"neighbours swapped", {.swapNeighbours = true}},
        {"duplicates", {.duplicate = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect();
        // The rules are set only after connect, so the handshake runs without faults.
        pelUdpSetFaultRule(client, c.rule);
        pelUdpSetFaultRule(host, c.rule);
        Stream up{client, peer, randomMessages(1, 1000), 0, {}};
        Stream down{peer, client, randomMessages(2, 1000), 0, {}};
        for (int i = 0; i < 100000 && (up.received.size() < 1000 || down.received.size() < 1000);
             ++i) {
            up.step();
            down.step();
            pump();
        }
        EXPECT_EQ(up.received, up.sent);
        EXPECT_EQ(down.received, down.sent);
        EXPECT_EQ(pelUdpGetState(client), PEL_OK);
        pelUdpClose(client);
        pelUdpClose(host);
        // All three are nulled so the next case's connect loop waits for a new peer and TearDown
        // closes nothing twice.
        client = host = peer = nullptr;
    }
}

// Three 4-byte unreliable blocks, filled with 1, 2 and 3, go out on separate client pumps before
// one host pump. ReceiveLatest returns only the block of 3s, and a following Receive finds
// nothing, so the older blocks are gone too.
TEST_F(UdpSessionTest, OnlyTheLatestUnreliableBlockIsTakenWithReceiveLatest) {
    connect();
    for (uint8_t i = 1; i <= 3; ++i) {
        // No reliable part; only the 4-byte unreliable block is sent.
        ASSERT_EQ(pelUdpSend(client, nullptr, 0, Bytes(4, i).data(), 4), PEL_OK);
        pelUdpUpdate(client);
    }
    pelUdpUpdate(host);
    Bytes buffer(16);
    uint32_t length = 0;
    ASSERT_EQ(pelUdpReceiveLatest(peer, &length, buffer.data(), 16), PEL_OK);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), Bytes(4, 3));
    ASSERT_EQ(pelUdpReceive(peer, &length, buffer.data(), 16), PEL_OK);
    EXPECT_EQ(length, 0u);
}

// A 4-byte buffer for a 5-byte message answers PEL_E_FULL with the needed length in length, and
// the message stays queued for the retry with a 5-byte buffer.
TEST_F(UdpSessionTest, ShortBufferAnswersTheLengthAndKeepsTheMessage) {
    connect();
    ASSERT_EQ(pelUdpSend(client, "hello", 5, nullptr, 0), PEL_OK);
    pump();
    char buffer[8];
    uint32_t length = 0;
    EXPECT_EQ(pelUdpReceiveReliable(peer, &length, buffer, 4), PEL_E_FULL);
    EXPECT_EQ(length, 5u);
    ASSERT_EQ(pelUdpReceiveReliable(peer, &length, buffer, 5), PEL_OK);
    EXPECT_EQ(std::string(buffer, length), "hello");
}

// The 257-byte send fails with PEL_E_INVALIDARG and leaves nothing behind: only "next" arrives,
// and the queue then reads empty.
TEST_F(UdpSessionTest, OverlongMessageIsRefusedAndQueuesNothing) {
    connect();
    Bytes big(257, 0xAB);
    EXPECT_EQ(pelUdpSend(client, big.data(), 257, nullptr, 0), PEL_E_INVALIDARG);
    ASSERT_EQ(pelUdpSend(client, "next", 4, nullptr, 0), PEL_OK);
    pump();
    char buffer[256];
    uint32_t length = 0;
    ASSERT_EQ(pelUdpReceiveReliable(peer, &length, buffer, sizeof buffer), PEL_OK);
    EXPECT_EQ(std::string(buffer, length), "next");
    EXPECT_EQ(pelUdpReceiveReliable(peer, &length, buffer, sizeof buffer), PEL_OK);
    EXPECT_EQ(length, 0u);
}

// With the host never pumped, the client stays PEL_OK through timeout pumps and breaks with
// PEL_E_IO on the one after.
TEST_F(UdpSessionTest, SilentHostBreaksTheClientAfterTheTimeOut) {
    connect();
    ASSERT_EQ(pelUdpSend(client, "x", 1, nullptr, 0), PEL_OK);
    for (uint32_t i = 0; i < kParams.timeout; ++i) pelUdpUpdate(client);
    EXPECT_EQ(pelUdpGetState(client), PEL_OK);
    pelUdpUpdate(client);
    EXPECT_EQ(pelUdpGetState(client), PEL_E_IO);
}

// One host pump after the client closes is enough for the peer's raw state to drop to zero; a
// reliable receive then fails with PEL_E_IO, even with a null buffer of length zero.
TEST_F(UdpSessionTest, ClosedClientBreaksTheHostsPeer) {
    connect();
    pelUdpClose(client);
    client = nullptr;
    pelUdpUpdate(host);
    EXPECT_EQ(pelUdpGetRawState(peer), 0u);
    uint32_t length = 0;
    EXPECT_EQ(pelUdpReceiveReliable(peer, &length, nullptr, 0), PEL_E_IO);
}

// The free-record count read after one allocate-and-free must be the same again after the host and
// then the client are closed, so closing the host also gives back its accepted peer.
TEST_F(UdpSessionTest, ClosingAHostWithPeersFreesEverything) {
    pelSocketFree(pelSocketAllocate());
    uint32_t freeRecords = pelSocketGetFreeRecordCount();
    connect();
    pelUdpClose(host);
    host = nullptr;
    pelUdpClose(client);
    client = nullptr;
    EXPECT_EQ(pelSocketGetFreeRecordCount(), freeRecords);
}

TEST_F(UdpSessionTest, ClientWhoseHostPortIsClosedBreaksOnTheReset) {
    // A socket is bound to an ephemeral port and then closed, so the client targets a port known
    // to have no socket behind it.
    net::Socket probe = net::udpSocket();
    net::bindSocket(probe, {net::kLoopback, 0});
    net::Address closed;
    net::localAddress(probe, closed);
    net::closeSocket(probe);
    ASSERT_EQ(pelUdpConnect(&client, u"127.0.0.1", closed.port, &kParams), PEL_OK);
    int pumps = 0;
    while (pumps < 100 && pelUdpGetState(client) == PEL_E_BUSY) {
        pelUdpUpdate(client);
        ++pumps;
    }
    EXPECT_EQ(pelUdpGetState(client), PEL_E_IO);
    // The client must break within 100 pumps, far fewer than the timeout in kParams.
    EXPECT_LT(pumps, 100) << "broken by the reset, long before the time-out";
}

// Raw loopback sockets standing for remote clients.
struct RawClients {
    // Each socket is bound to its own ephemeral loopback port.
    explicit RawClients(int count) {
        for (int i = 0; i < count; ++i) {
            sockets.push_back(net::udpSocket());
            net::bindSocket(sockets.back(), {net::kLoopback, 0});
        }
    }
    ~RawClients() {
        for (net::Socket s : sockets) net::closeSocket(s);
    }
    void send(int i, const Bytes& data, uint16_t port) {
        net::sendTo(sockets[i], data.data(), data.size(), {net::kLoopback, port});
    }
    // Datagrams waiting on socket i, read and counted.
    int received(int i) {
        net::setNonBlocking(sockets[i], true);
        uint8_t buffer[2048];
        net::Address from;
        int count = 0;
        while (net::recvFrom(sockets[i], buffer, sizeof buffer, from) >= 0) ++count;
        return count;
    }
    uint16_t port(int i) {
        net::Address local;
        net::localAddress(sockets[i], local);
        return local.port;
    }
    std::vector<net::Socket> sockets;
};

// Each raw client sends a 10-byte zero hello; one receive pump on the host turns them into waiting
// peers.
void UdpSessionTest::openHost(RawClients& raw, int hellos, const PEL_UDP_PARAMS& params) {
    ASSERT_EQ(pelUdpHost(&host, 0, &params), PEL_OK);
    port = pelUdpGetLocalPort(host);
    for (int i = 0; i < hellos; ++i) raw.send(i, Bytes(10, 0), port);
    pelUdpReceivePump(host);
}

// Accepts until pelUdpAccept fails, returning how many waiting peers were taken.
int acceptAll(PEL_UDP* host) {
    int accepted = 0;
    PEL_UDP* peer = nullptr;
    while (pelUdpAccept(host, &peer) == PEL_OK) ++accepted;
    return accepted;
}

// 24 hellos in one pump leave only 23 peers to accept; the 24th client's hello, sent again after
// those accepts, is then accepted.
TEST_F(UdpSessionTest, TheTwentyFourthHelloWaitsForAnAccept) {
    ASSERT_EQ(pelUdpHost(&host, 0, &kParams), PEL_OK);
    port = pelUdpGetLocalPort(host);
    RawClients raw(24);
    const Bytes hello(10, 0);
    for (int i = 0; i < 24; ++i) raw.send(i, hello, port);
    pelUdpUpdate(host);
    EXPECT_EQ(acceptAll(host), 23);
    raw.send(23, hello, port);
    pelUdpUpdate(host);
    EXPECT_EQ(acceptAll(host), 1);
}

// After the hello, setting PEL_UDP_SKIP_NEXT_SEND makes exactly one send pump send nothing and
// clear the flag; the pump after it sends again.
TEST_F(UdpSessionTest, SkipBitLeavesOutOneClientSendOnly) {
    RawClients raw(1);
    ASSERT_EQ(pelUdpConnect(&client, u"127.0.0.1", raw.port(0), &kParams), PEL_OK);
    pelUdpUpdate(client);  // the hello goes out
    EXPECT_EQ(raw.received(0), 1);
    client->flags |= PEL_UDP_SKIP_NEXT_SEND;
    pelUdpSendPump(client);
    EXPECT_EQ(raw.received(0), 0);
    EXPECT_EQ(client->flags, 0u);
    pelUdpSendPump(client);
    EXPECT_EQ(raw.received(0), 1);
}

TEST_F(UdpSessionTest, SkipBitLeavesOutTheFirstAcceptedPeerOnce) {
    RawClients raw(3);
    openHost(raw, 3);
    PEL_UDP* accepted = nullptr;
    ASSERT_EQ(pelUdpAccept(host, &accepted), PEL_OK);
    // The second accept takes raw client 1, and raw client 2 stays waiting.
    ASSERT_EQ(pelUdpAccept(host, &accepted), PEL_OK);  // raw 2 still waits
    host->flags |= PEL_UDP_SKIP_NEXT_SEND;
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(0), 0) << "the first accepted peer is left out";
    EXPECT_EQ(raw.received(1), 1);
    // On the host the flag leaves out only the first accepted peer; other accepted peers and
    // waiting peers are still sent to, and the flag is cleared after this one pump.
    EXPECT_EQ(raw.received(2), 1) << "waiting peers are never left out";
    EXPECT_EQ(host->flags, 0u);
    pelUdpSendPump(host);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(raw.received(i), 1) << i;
}

TEST_F(UdpSessionTest, SkipBitOfAPeerLeavesOutThatPeerOnce) {
    RawClients raw(2);
    openHost(raw, 2);
    PEL_UDP* first = nullptr;
    PEL_UDP* second = nullptr;
    ASSERT_EQ(pelUdpAccept(host, &first), PEL_OK);
    ASSERT_EQ(pelUdpAccept(host, &second), PEL_OK);
    // pelUdpSkipNextSend on one accepted peer leaves out just that peer on the host's next send
    // pump.
    pelUdpSkipNextSend(second);
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(0), 1);
    EXPECT_EQ(raw.received(1), 0);
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(1), 1);
}

// Set while only a waiting peer exists, the host's flag survives a send pump and takes effect on
// the first pump after an accept.
TEST_F(UdpSessionTest, SkipBitWaitsForAnAcceptedPeer) {
    RawClients raw(1);
    openHost(raw, 1);
    host->flags |= PEL_UDP_SKIP_NEXT_SEND;
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(0), 1);
    PEL_UDP* accepted = nullptr;
    ASSERT_EQ(pelUdpAccept(host, &accepted), PEL_OK);
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(0), 0);
    pelUdpSendPump(host);
    EXPECT_EQ(raw.received(0), 1);
}

TEST_F(UdpSessionTest, NeighbouringWaitingPeersTimeOutInTheSamePump) {
    // Same parameters as kParams, but with a timeout field of 2.
    const PEL_UDP_PARAMS quick{1023, 256, 256, 2, 11776};
    RawClients raw(4);
    openHost(raw, 4, quick);
    ASSERT_EQ(pelUdpAccept(host, &peer), PEL_OK);  // raw 0; raws 1 to 3 wait side by side
    // timeout plus one receive pumps with no traffic at all: the accepted peer and the three
    // waiting peers next to each other all time out.
    for (uint32_t i = 0; i <= quick.timeout; ++i) pelUdpReceivePump(host);
    EXPECT_EQ(pelUdpGetRawState(peer), 0u);
    ASSERT_EQ(host->peers.size(), 1u) << "every waiting peer is closed";
    // After those pumps host->phase reads zero.
    EXPECT_EQ(host->phase, 0u);
}

// A 3-byte datagram from a waiting peer's address closes that peer before any accept. The same 3
// bytes sent to a client that has sent its hello break the client with PEL_E_IO.
TEST_F(UdpSessionTest, ThreeByteDatagramClosesAWaitingPeerAndBreaksAClient) {
    ASSERT_EQ(pelUdpHost(&host, 0, &kParams), PEL_OK);
    port = pelUdpGetLocalPort(host);
    RawClients raw(1);
    raw.send(0, Bytes(10, 0), port);
    pelUdpUpdate(host);
    raw.send(0, Bytes(3, 0), port);
    pelUdpUpdate(host);
    EXPECT_EQ(acceptAll(host), 0);

    net::Address rawAddress;
    net::localAddress(raw.sockets[0], rawAddress);
    ASSERT_EQ(pelUdpConnect(&client, u"127.0.0.1", rawAddress.port, &kParams), PEL_OK);
    pelUdpUpdate(client);  // the hello goes out
    raw.send(0, Bytes(3, 0), pelUdpGetLocalPort(client));
    pelUdpUpdate(client);
    EXPECT_EQ(pelUdpGetState(client), PEL_E_IO);
}

TEST_F(UdpSessionTest, HelloAndByteFromAClientSocketReachTheHost) {
    ASSERT_EQ(pelUdpHost(&host, 0, &kParams), PEL_OK);
    port = pelUdpGetLocalPort(host);
    ASSERT_EQ(pelUdpConnect(&client, u"127.0.0.1", port, &kParams), PEL_OK);
    // The hello is sent straight from the client's socket to the host's port, rather than through
    // the client's update.
    ASSERT_EQ(pelUdpSendHello(client, net::kLoopback, port), PEL_OK);
    pelUdpUpdate(host);
    ASSERT_EQ(pelUdpAccept(host, &peer), PEL_OK);
    // One zero byte is the close notice: the accepted peer breaks.
    const uint8_t zero = 0;
    ASSERT_EQ(pelUdpSendByte(client, net::kLoopback, port, &zero), PEL_OK);
    pelUdpUpdate(host);
    EXPECT_EQ(pelUdpGetRawState(peer), 0u);
}

// Connecting by name needs a lookup worker: when worker start fails, the connect answers
// PEL_E_CREATE and writes null. Otherwise it returns at once with raw state 1 while the name
// resolves.
TEST_F(UdpSessionTest, ClientByNameResolvesFirstOrFailsWithoutAWorker) {
    pelLookupFailWorkerStart(true);
    PEL_UDP* failed = nullptr;
    EXPECT_EQ(pelUdpConnect(&failed, u"elsewhere", 1, &kParams), PEL_E_CREATE);
    EXPECT_EQ(failed, nullptr);

    pelLookupFailWorkerStart(false);
    ASSERT_EQ(pelUdpConnect(&client, u"missing", 1, &kParams), PEL_OK);
    EXPECT_EQ(pelUdpGetRawState(client), 1u);
    // Spins without any update pump until the state leaves PEL_E_BUSY; the unresolvable name
    // leaves raw state 0.
    while (pelUdpGetState(client) == PEL_E_BUSY) {
    }
    EXPECT_EQ(pelUdpGetRawState(client), 0u);
}

}  // namespace
}  // namespace framework::socket::testing
