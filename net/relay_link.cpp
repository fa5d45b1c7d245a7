/*
 * Keeps the relay path of a session alive and drives its reliable-UDP session. netRelayLinkOpen
 * stores the session and sends a first keep-alive at once. netRelayPump then sends one zero byte
 * to the relay every 8000 ms and runs the session's receive pump.
 */
#include "net/relay_link.h"

#include "platform/os/clock.h"

bool netRelayPathExists(const NetRelayAddress& relay) {
    return relay.address != 0 && relay.port != kNoPort && relay.localPort != kNoPort;
}

bool netRelayPathExists(const NetRelayAddress& relay, int32_t hostRelayPort) {
    return netRelayPathExists(relay) && hostRelayPort != kNoPort;
}

void netRelayLinkOpen(PEL_UDP* session, NetRelayLink& link, platform::os::Clock& clock) {
    link.session = session;
    // Backdating by one interval makes the pump below send the first keep-alive straight away.
    link.lastKeepAlive = clock.milliseconds() - kNetKeepAliveMs;
    netRelayPump(link, clock);
}

bool netRelayPump(NetRelayLink& link, platform::os::Clock& clock) {
    if (!link.session) return false;
    if (clock.milliseconds() - link.lastKeepAlive >= kNetKeepAliveMs) {
        // Steps by the interval rather than setting the current time, so the cadence stays fixed.
        // After a long pause, one keep-alive goes out per pump until it has caught up.
        link.lastKeepAlive += kNetKeepAliveMs;
        const uint8_t keepAlive = 0;
        pelUdpSendByte(link.session, link.relay.address, static_cast<uint16_t>(link.relay.port),
                       &keepAlive);
    }
    return pelUdpReceivePump(link.session);
}
