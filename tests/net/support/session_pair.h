#pragma once
// A host session and a client connected to it on loopback, accepted and pumped by hand: the
// sessions under a delivery side that a test drives tick by tick. Loopback hands each datagram
// over within the send, so every pump sees what the other side sent before it.
#include "framework/socket/udp.h"
#include "net/net_context.h"
#include "net/setup_handover.h"

namespace tessera::test {

class SessionPair {
public:
    SessionPair();
    // Closes whatever was not handed over.
    ~SessionPair();
    SessionPair(const SessionPair&) = delete;
    SessionPair& operator=(const SessionPair&) = delete;

    // The host's side (the listening session and the accepted peer) as a host's hand-over of
    // two players; the pair keeps the client.
    NetHandover hostHandover(uint32_t clientLatency);
    // The client's side as a participant's (player 1) hand-over; the pair keeps the host.
    NetHandover participantHandover(uint32_t ownLatency, uint32_t otherLatency = 0);

    // Pumps the sessions the pair kept: receive, then send.
    void pump();

    PEL_UDP* host = nullptr;
    PEL_UDP* peer = nullptr;  // the client as the host sees it
    PEL_UDP* client = nullptr;

private:
    NetPlayerTable table(uint32_t hostLatency, uint32_t clientLatency) const;
};

}  // namespace tessera::test
