/*
 * Closes whatever sessions a set-up hand-over still owns and moves them between hand-overs, so
 * each session is closed once, by whichever hand-over holds it last.
 */
#include "net/setup_handover.h"

#include <utility>

NetHandover::~NetHandover() {
    // A host's peers go with it; its client and pending sessions are its peers.
    for (PEL_UDP*& client : clients)
        if (client) pelUdpClose(std::exchange(client, nullptr));
    for (NetPendingPeer& peer : pending)
        if (peer.session) pelUdpClose(std::exchange(peer.session, nullptr));
    if (relay.session) pelUdpClose(std::exchange(relay.session, nullptr));
    // The client and pending sessions are closed before the main and relay sessions they came in
    // on.
    if (main) pelUdpClose(std::exchange(main, nullptr));
}

NetHandover::NetHandover(NetHandover&& other) noexcept
    : role(other.role),
      table(other.table),
      localIndex(other.localIndex),
      main(std::exchange(other.main, nullptr)),
      relay(std::exchange(other.relay, NetRelayLink{})),
      pending(std::move(other.pending)),
      accepted(std::exchange(other.accepted, nullptr)) {
    // A moved-from vector is only left valid, so it is emptied here; otherwise the other's
    // destructor could close the same pending sessions again.
    other.pending.clear();
    for (size_t k = 0; k < kNetMaxPlayers - 1; ++k)
        clients[k] = std::exchange(other.clients[k], nullptr);
}
