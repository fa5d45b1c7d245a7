/*
 * Small steps the set-ups share: lobby answers and failure records, reliable sends, the update and
 * receive pumps of a hand-over's main session and relay link, opening the relay link, and the last
 * step that passes a finished hand-over to the delivery side.
 */
#include "net/setup_steps.h"

#include "framework/core/report.h"
#include "net/deliver_net.h"
#include "net/net_error.h"
#include "net/net_pump.h"

uint32_t netSetupAnswer(NetContext& context, uint32_t type) {
    // A missing lobby is reported the same way as a failed write.
    return context.lobby && context.lobby->write(type) ? kNetOk : kNetOutOfMemory;
}

uint32_t netSetupFailureRecord(uint32_t code) {
    // Only three codes have their own record; any other code, kNetOk included, falls to the
    // generic failure record.
    switch (code) {
    case kNetSocketFailed:
        return kLobbyAnswerSocketFailure;
    case kNetWrongGame:
        return kLobbyAnswerGameMismatch;
    case kNetWrongVersion:
        return kLobbyAnswerVersionMismatch;
    default:
        return kLobbyAnswerFailure;
    }
}

uint32_t netSetupSend(PEL_UDP* session, const uint8_t* bytes, uint32_t size) {
    return pelUdpSend(session, bytes, size, nullptr, 0) == PEL_OK ? kNetOk : kNetDisconnected;
}

void netDropBlocks(PEL_UDP* session) {
    // The block is read into this buffer and thrown away; its length is not used.
    uint8_t block[1024];  // a block fills at most one datagram
    uint32_t length = 0;
    pelUdpReceiveLatest(session, &length, block, sizeof block);
}

void netUpdateRelay(NetRelayLink& link, NetContext& context) {
    // The send pump runs only when netRelayPump answers true.
    if (netRelayPump(link, netClock(context))) pelUdpSendPump(link.session);
}

void netApplyFaults(PEL_UDP* session, const std::optional<platform::net::FaultRule>& rule) {
    if (rule) pelUdpSetFaultRule(session, *rule);
}

uint32_t netStartRelayLink(PEL_STATUS made, PEL_UDP* relay, NetHandover& handover,
                           NetContext& context) {
    // On failure nothing is done to the session or the hand-over's relay link.
    if (made != PEL_OK) return kNetSocketFailed;
    netApplyFaults(relay, context.relayFaults);
    netRelayLinkOpen(relay, handover.relay, netClock(context));
    return kNetOk;
}

void netUpdateSessions(NetHandover& handover, NetContext& context) {
    pelUdpUpdate(handover.main);
    netUpdateRelay(handover.relay, context);
}

void netReceiveSessions(NetHandover& handover, NetContext& context) {
    pelUdpReceivePump(handover.main);
    netRelayPump(handover.relay, netClock(context));
}

void netLogConnectInfo(const char* tag, uint32_t player, int32_t connect, uint32_t latency) {
    pelReport(PEL_REPORT_INFORMATION,
              u"Information: [%s] ConnectInfo(%u): Connect(%d), Latency: %uframe", tag, player,
              connect, latency);
}

std::unique_ptr<Net> netStartDelivery(NetContext& context, NetHandover& handover) {
    // Without a startDelivery hook in the context, the play session is started directly.
    if (!context.startDelivery) return netStartPlay(context, handover);
    return context.startDelivery(handover);
}
