#pragma once
// What the three set-ups share: lobby answers, pumps and the small session chores.
#include <cstdint>
#include <optional>

#include "framework/socket/udp.h"
#include "net/net_context.h"
#include "net/relay_link.h"
#include "net/setup_handover.h"

// The tick rate of the set-ups' latency measurement, the same on the host and the peers.
inline constexpr uint32_t kNetSetupTicksPerSecond = 120;

// Writes a record to the lobby; kNetOutOfMemory when it was not written, else 0.
uint32_t netSetupAnswer(NetContext& context, uint32_t type);
// The record a failed set-up writes for its code: 7 socket, 8 game, 9 version, 6 otherwise.
uint32_t netSetupFailureRecord(uint32_t code);
// Queues a reliable message: 0, or kNetDisconnected when not connected or without room.
uint32_t netSetupSend(PEL_UDP* session, const uint8_t* bytes, uint32_t size);
// Drops the session's waiting unreliable blocks.
void netDropBlocks(PEL_UDP* session);
// Receive pump, then the send pump when it ran dry.
void netUpdateRelay(NetRelayLink& link, NetContext& context);
// Applies the context's fault rule (when it has one) to a session just opened.
void netApplyFaults(PEL_UDP* session, const std::optional<platform::net::FaultRule>& rule);
// Starts the relay link over a relay session just made (with the context's relay faults);
// kNetSocketFailed when the session could not be made.
uint32_t netStartRelayLink(PEL_STATUS made, PEL_UDP* relay, NetHandover& handover,
                           NetContext& context);
// One update of the main session and the relay link.
void netUpdateSessions(NetHandover& handover, NetContext& context);
// The receive pumps of the main session and the relay link; a tick loop's send pumps follow.
void netReceiveSessions(NetHandover& handover, NetContext& context);
// Logs one player's connect state and latency as set-up measured them.
void netLogConnectInfo(const char* tag, uint32_t player, int32_t connect, uint32_t latency);
// Hands a finished set-up to the delivery side; null when it cannot start.
std::unique_ptr<Net> netStartDelivery(NetContext& context, NetHandover& handover);

// The three set-ups: a session object, or nothing after writing the failure to the lobby.
std::unique_ptr<Net> serverSetup(NetContext& context, const NetSessionPlan& plan);
std::unique_ptr<Net> clientSetup(NetContext& context, const NetSessionPlan& plan);
std::unique_ptr<Net> spectatorSetup(NetContext& context, const NetSessionPlan& plan);
