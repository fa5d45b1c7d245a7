#pragma once
// One side of a set-up in a test: its fake lobby, its context, and what its set-up handed over
// to the delivery side (which stops there).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "net/net.h"
#include "net/net_context.h"
#include "net/setup_handover.h"
#include "platform/net/winsock.h"
#include "tests/net/support/fake_lobby.h"

namespace tessera::test {

// What the fake lobbies describe: every party's address, the session keys of a player and of
// a spectator, and the two players' ids.
inline constexpr uint32_t kLocal = platform::net::kLoopback;
inline constexpr uint32_t kKey = 0x51ED;
inline constexpr uint32_t kSpectatorKey = 0x5BEC;
inline const std::vector<uint32_t> kIds = {1001, 1002};

// A session object over a hand-over: it answers the player-table getters and nothing else.
class HandoverNet final : public Net {
public:
    explicit HandoverNet(NetHandover&& handover) : handover_(std::move(handover)) {}
    NetHandover& handover() { return handover_; }

    void close() override {}
    void setLocalInput(const NetInputSource&) override {}
    int32_t getPlayerCount() override { return static_cast<int32_t>(handover_.table.count); }
    int32_t getLocalPlayerIndex() override { return handover_.localIndex; }
    uint32_t getPlayerId(int32_t player) override { return handover_.table.record(player).id; }
    const char16_t* getPlayerName(int32_t player) override {
        return handover_.table.record(player).name;
    }
    int32_t getPlayerConnect(int32_t player) override {
        return handover_.table.record(player).connect;
    }
    uint32_t getPlayerLatency(int32_t player) override {
        return handover_.table.record(player).latency;
    }
    uint32_t getInputDelay() override { return handover_.table.inputDelay(); }
    void start() override {}
    void resetRound() override {}
    uint32_t getSharedSeed() override { return 0; }
    void setReady() override {}
    bool isReady() override { return false; }
    bool nextFrame() override { return false; }
    bool getPlayerInput(NetInputSource*, int32_t) override { return false; }

private:
    NetHandover handover_;
};

// Starts the framework core and the socket module (once; both stop at exit).
void startNetModules();
// A free UDP port on this machine, for a host's main session.
int32_t freeUdpPort();

struct SetupParty {
    explicit SetupParty(int32_t mainPort, uint32_t gameId = 0x5EA1, uint32_t version = 3);
    ~SetupParty();

    // Runs Net::create on its own thread.
    void start();
    // The host's start: returns once its set-up listens (its lobby had the waiting answer; bounded:
    // about 20 s, a test failure otherwise). A client whose first datagram finds the port still
    // closed fails at once, and the host would then wait for it until cancelled.
    void startHost();
    // Waits for the thread (bounded: a set-up still running after four minutes fails the
    // test and is cancelled through the lobby).
    void join();
    // Stands in for the delivery side: pumps the handed-over sessions every few milliseconds
    // until the other party's set-up has ended (bounded: about a minute). Its acknowledgements
    // and delayed datagrams reach the other side meanwhile.
    void pumpUntilEnded(const SetupParty& other);
    // The hand-over when set-up finished.
    NetHandover* handover() const {
        return net ? &static_cast<HandoverNet*>(net.get())->handover() : nullptr;
    }

    FakeLobby lobby;
    NetContext context;
    std::unique_ptr<Net> net;
    bool threw = false;  // LExceptGame: the set-up failed
    std::atomic<bool> ended{false};
    std::thread thread;
};

}  // namespace tessera::test
