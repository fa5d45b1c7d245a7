#pragma once
// One side's session data over a session pair, driven tick by tick without a thread; the test
// plays the other side on the session the pair kept.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/host_data.h"
#include "net/participant_data.h"
#include "tests/net/support/session_pair.h"

namespace tessera::test {

using Bytes = std::vector<uint8_t>;

// A local source that holds every one of its 16 buttons: its word is 0xFFFF.
NetInputSource allButtonsSource();
inline constexpr uint32_t kAllButtons = 0xFFFF;

// Queues a reliable message; false when it was not queued.
bool sendMessage(PEL_UDP* session, const Bytes& message);
// Every reliable message waiting, without single-byte keep-alives of that code.
std::vector<Bytes> takeMessages(PEL_UDP* session, uint8_t keepAlive);
// Every unreliable block waiting.
std::vector<Bytes> takeBlocks(PEL_UDP* session);

// What both benches share: the pair, a context without a lobby, one tick.
struct PlayBench {
    // One tick of the data (pumps, states, send pumps), then one pump of the other side.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            const DataCommon::Sends sends = common->receivePumps();
            common->tick();
            common->sendPumps(sends);
            pair.pump();
        }
    }

    SessionPair pair;
    NetContext context;
    DataCommon* common = nullptr;
};

// A host of two players with a client of that latency; the test plays the client on
// pair.client.
struct HostBench : PlayBench {
    explicit HostBench(uint32_t clientLatency);
    std::unique_ptr<HostData> data;
};

// Player 1 with its own latency beside a player of another; the test plays the host on
// pair.peer.
struct ParticipantBench : PlayBench {
    ParticipantBench(uint32_t ownLatency, uint32_t otherLatency);
    std::unique_ptr<ParticipantData> data;
};

}  // namespace tessera::test
