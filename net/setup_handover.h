#pragma once
#include <cstdint>
#include <vector>

#include "net/lobby_records.h"
#include "net/net.h"
#include "net/net_player_table.h"
#include "net/relay_link.h"

// A peer the host accepted during set-up that is not one of its players: a spectator that
// said hello (kind 3, with its key and identifier) or a peer that has said nothing yet
// (kind 0). The spectator relay takes them over.
struct NetPendingPeer {
    PEL_UDP* session = nullptr;
    uint32_t kind = 0;
    uint32_t key = 0;
    uint32_t id = 0;
    bool viaRelay = false;  // arrived on the relay-path session
};

// What a finished set-up hands to the delivery side: the sessions it opened (owned until taken
// out; whatever is left is closed with the hand-over) and the player table as measured.
struct NetHandover {
    NetHandover() = default;
    ~NetHandover();
    // Takes every session of the other, which keeps none.
    NetHandover(NetHandover&& other) noexcept;
    NetHandover(const NetHandover&) = delete;
    NetHandover& operator=(const NetHandover&) = delete;
    NetHandover& operator=(NetHandover&&) = delete;

    NetRole role = NetRole::Host;
    NetPlayerTable table{};
    int32_t localIndex = 0;   // host 0, a participant its index, a spectator -2
    PEL_UDP* main = nullptr;  // host: the listening session; others: the main client session
    NetRelayLink relay;       // with the relay-path session, when there is one
    // Host: client k's session (player k + 1), a peer of `main` or of the relay session.
    PEL_UDP* clients[kNetMaxPlayers - 1] = {};
    std::vector<NetPendingPeer> pending;  // host only
    PEL_UDP* accepted = nullptr;          // participant and spectator: `main` or the relay one
};
