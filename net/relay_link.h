#pragma once
#include <cstdint>

#include "framework/socket/udp.h"
#include "net/lobby_records.h"

namespace platform::os {
class Clock;
}

inline constexpr uint32_t kNetKeepAliveMs = 8000;

// The relay path of a session: where the lobby's relay listens, this game's end of the path,
// and the second reliable-UDP session that runs over it (null when there is none).
struct NetRelayLink {
    NetRelayAddress relay;
    PEL_UDP* session = nullptr;
    uint32_t lastKeepAlive = 0;  // milliseconds
};

// Whether the relay path exists: a relay address, both relay ports, and (for a participant or
// spectator, kNoPort for a host) the host's relay-path port.
bool netRelayPathExists(const NetRelayAddress& relay, int32_t hostRelayPort);
bool netRelayPathExists(const NetRelayAddress& relay);

// Stores the relay-path session in the link and sends the first keep-alive at once.
void netRelayLinkOpen(PEL_UDP* session, NetRelayLink& link, platform::os::Clock& clock);

// Sends the relay keep-alive (one zero byte to the relay) when 8000 ms have passed since the
// last, then runs the relay-path session's receive pump. True when the session has something
// to send (the caller runs its send pump); false without a session.
bool netRelayPump(NetRelayLink& link, platform::os::Clock& clock);
