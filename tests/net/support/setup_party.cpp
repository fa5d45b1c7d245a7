/*
 * Supports set-up tests: it starts the modules, probes for a free UDP port, and runs one party's
 * Net::create on a worker thread. The context's delivery factory wraps the hand-over in a
 * HandoverNet, so the test can read the set-up result through handover() once the thread has set
 * net. The call order is start or startHost, then optionally pumpUntilEnded, then join, which the
 * destructor also calls.
 */
#include "tests/net/support/setup_party.h"

#include <gtest/gtest.h>

#include <chrono>

#include "framework/core/core.h"
#include "framework/socket/socket.h"
#include "net/lobby_records.h"
#include "platform/net/winsock.h"
#include "render3d/diagnostics/LExceptGame.h"
#include "tests/net/support/party_join.h"

namespace tessera::test {

void startNetModules() {
    pelInitialize();
    pelSocketInitialize();
}

// Binds a loopback UDP socket to port 0, reads the port the system chose, and releases it; the
// port is only known to be free at that moment.
int32_t freeUdpPort() {
    namespace net = platform::net;
    const net::Socket socket = net::udpSocket();
    net::bindSocket(socket, {net::kLoopback, 0});
    net::Address local;
    net::localAddress(socket, local);
    net::closeSocket(socket);
    return local.port;
}

SetupParty::SetupParty(int32_t mainPort, uint32_t gameId, uint32_t version) {
    startNetModules();
    context.lobby = &lobby.link();
    context.gameId = gameId;
    context.gameVersion = version;
    context.mainPort = mainPort;
    // handover() later downcasts net back to this HandoverNet type.
    context.startDelivery = [](NetHandover& handover) -> std::unique_ptr<Net> {
        return std::make_unique<HandoverNet>(std::move(handover));
    };
}

SetupParty::~SetupParty() { join(); }

void SetupParty::start() {
    thread = std::thread([this] {
        // Only LExceptGame is caught and recorded in threw; on that path ended is set after either
        // outcome.
        try {
            net = Net::create(context);
        } catch (const LExceptGame&) {
            threw = true;
        }
        ended = true;
    });
}

void SetupParty::startHost() {
    start();
    EXPECT_TRUE(lobby.awaitAnswer(kLobbyAnswerWaiting)) << "the host never listened";
}

void SetupParty::pumpUntilEnded(const SetupParty& other) {
    NetHandover* h = handover();
    // 8000 passes with 8 ms sleeps give about 64 s; with no hand-over the loop does not run.
    for (int i = 0; h && !other.ended && i < 8000; ++i) {
        for (PEL_UDP* session : {h->main, h->relay.session})
            if (session) pelUdpUpdate(session);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
}

void SetupParty::join() { joinParty(thread, ended, lobby); }

}  // namespace tessera::test
