/*
 * Builds a host session and a client connected to it on loopback, then hands either side over as a
 * set-up result. The constructor hosts on a system-chosen port, connects the client to it, and
 * pumps both until the host accepts a peer and the client reaches PEL_OK. Each hand-over clears
 * the pair's pointers to what it gives away, so the destructor and pump only touch the sessions
 * the pair kept.
 */
#include "tests/net/support/session_pair.h"

#include <string>
#include <utility>

#include "tests/net/support/setup_party.h"

namespace tessera::test {

SessionPair::SessionPair() {
    startNetModules();
    const PEL_UDP_PARAMS params{1023, 256, 256, 600, 11776};
    // Port 0 lets the system pick, and pelUdpGetLocalPort below reads back where the client must
    // connect.
    pelUdpHost(&host, 0, &params);
    const std::u16string local = u"127.0.0.1";
    pelUdpConnect(&client, local.c_str(), pelUdpGetLocalPort(host), &params);
    // At most 100 rounds, stopping once accept fills peer; if it never does, peer stays null.
    for (int i = 0; i < 100 && !peer; ++i) {
        pelUdpUpdate(client);
        pelUdpUpdate(host);
        pelUdpAccept(host, &peer);
    }
    // At most 10 more rounds; the constructor returns without error if the client is still not
    // PEL_OK.
    for (int i = 0; i < 10 && pelUdpGetState(client) != PEL_OK; ++i) {
        pelUdpUpdate(host);
        pelUdpUpdate(client);
    }
}

SessionPair::~SessionPair() {
    if (client) pelUdpClose(client);
    if (host) pelUdpClose(host);
}

NetPlayerTable SessionPair::table(uint32_t hostLatency, uint32_t clientLatency) const {
    NetPlayerTable table{};
    table.count = 2;
    // Player 0 is the host and player 1 the guest, with the same ids as kIds.
    table.players[0] = {1001, u"host", 0, hostLatency};
    table.players[1] = {1002, u"guest", 0, clientLatency};
    return table;
}

NetHandover SessionPair::hostHandover(uint32_t clientLatency) {
    NetHandover handover;
    handover.role = NetRole::Host;
    handover.table = table(0, clientLatency);
    // std::exchange nulls host and peer, so this pair no longer closes or pumps them.
    handover.main = std::exchange(host, nullptr);
    handover.clients[0] = std::exchange(peer, nullptr);
    return handover;
}

NetHandover SessionPair::participantHandover(uint32_t ownLatency, uint32_t otherLatency) {
    NetHandover handover;
    handover.role = NetRole::Participant;
    // The participant is player 1, so its own latency goes in the second row and the other's in
    // the first.
    handover.table = table(otherLatency, ownLatency);
    handover.localIndex = 1;
    handover.main = client;
    // main and accepted carry the same client session; only the pair's own pointer is cleared.
    handover.accepted = std::exchange(client, nullptr);
    return handover;
}

void SessionPair::pump() {
    for (PEL_UDP* session : {host, client})
        if (session) pelUdpUpdate(session);
}

}  // namespace tessera::test
