#pragma once
#include <cstdint>
#include <optional>

#include "net/net_context.h"
#include "net/net_player_table.h"

// Record types from the lobby program.
inline constexpr uint32_t kLobbyRecordRelay = 0;        // relay address, relay port, local port
inline constexpr uint32_t kLobbyRecordPlayerCount = 1;  // players including the host
inline constexpr uint32_t kLobbyRecordPlayer = 2;       // lobby identifier, UTF-8 name
inline constexpr uint32_t kLobbyRecordHost = 5;         // number of clients
inline constexpr uint32_t kLobbyRecordClient = 6;       // key, address, relay-path port
inline constexpr uint32_t kLobbyRecordParticipant = 7;  // key, own id, host address and port
inline constexpr uint32_t kLobbyRecordSpectator = 8;    // as a participant's
inline constexpr uint32_t kLobbyRecordCancelSetup = 9;
inline constexpr uint32_t kLobbyRecordCancelSession = 10;
inline constexpr uint32_t kLobbyRecordSpectatorExpected = 11;  // host, in play
inline constexpr uint32_t kLobbyRecordSpectatorGone = 12;      // host, in play

// Record types to the lobby program (zero payload).
inline constexpr uint32_t kLobbyAnswerWaiting = 0;
inline constexpr uint32_t kLobbyAnswerConnecting = 1;
inline constexpr uint32_t kLobbyAnswerConnected = 2;
inline constexpr uint32_t kLobbyAnswerHandshake = 3;
inline constexpr uint32_t kLobbyAnswerRunning = 4;
inline constexpr uint32_t kLobbyAnswerFinished = 5;
inline constexpr uint32_t kLobbyAnswerFailure = 6;
inline constexpr uint32_t kLobbyAnswerSocketFailure = 7;
inline constexpr uint32_t kLobbyAnswerGameMismatch = 8;
inline constexpr uint32_t kLobbyAnswerVersionMismatch = 9;

// A port the lobby gave: 0 to 65535, or kNoPort.
inline constexpr int32_t kNoPort = -1;

enum class NetRole { Host, Participant, Spectator };

// The relay the lobby supplies: no relay path when the address is 0 or a port is kNoPort.
struct NetRelayAddress {
    uint32_t address = 0;  // IPv4, the first dotted part in the most significant byte
    int32_t port = kNoPort;
    int32_t localPort = kNoPort;  // this game's end of the relay path
};

// The session the lobby describes before set-up.
struct NetSessionPlan {
    NetRole role = NetRole::Host;
    NetPlayerTable table{};
    NetRelayAddress relay;
    // Host: one entry per client 0 to count - 2 (player k + 1).
    uint32_t clientKeys[kNetMaxPlayers - 1] = {};
    uint32_t clientAddresses[kNetMaxPlayers - 1] = {};
    int32_t clientRelayPorts[kNetMaxPlayers - 1] = {kNoPort, kNoPort, kNoPort};
    // Participant and spectator.
    uint32_t key = 0;
    uint32_t ownId = 0;
    uint32_t hostAddress = 0;
    int32_t hostRelayPort = kNoPort;
};

// Reads the records that describe the session: relay, player count (2 to 4), one record per
// player, the role and, for a host, one record per client. Nothing when a record is missing,
// of another type or holds a count out of order: offline play.
std::optional<NetSessionPlan> readSessionPlan(NetLobbyLink& lobby);

// Payload word `index` (0 to 67) of a record.
uint32_t lobbyWord(const LoungeRecord& record, uint32_t index);
