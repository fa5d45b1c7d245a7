/*
 * Parses the records the lobby program sends before set-up into a session plan, and reads payload
 * words for the other readers. The records must come in a fixed order: relay, player count, one
 * per player, the role, and for a host one per client. Any missing or mistyped record yields no
 * plan. Payload words are 32-bit little-endian, and port words outside 0 to 65535 become kNoPort.
 */
#include "net/lobby_records.h"

#include <cstring>

#include "framework/core/wide_string.h"

namespace {

constexpr uint32_t kNameOffset = 4;

// A port word: values outside 0 to 65535 (-1 among them) mean none.
int32_t portWord(const LoungeRecord& record, uint32_t index) {
    const uint32_t word = lobbyWord(record, index);
    // 8080 stays 8080, while 70000 or 0xFFFFFFFF (the -1 word) becomes kNoPort.
    return word <= 0xFFFF ? static_cast<int32_t>(word) : kNoPort;
}

bool readType(NetLobbyLink& lobby, uint32_t type, LoungeRecord& record) {
    // A record is taken even when its type does not match, so a mismatch consumes it and the
    // caller gives up.
    return lobby.read(&record) && record.type == type;
}

// Player i's identifier and name, the name cut to 16 characters.
void readPlayer(const LoungeRecord& record, NetPlayerRecord& player) {
    player.id = lobbyWord(record, 0);
    char text[sizeof record.payload - kNameOffset + 1];
    // The name starts at byte 4 of the payload, after the identifier word. The copy is bounded by
    // the payload size, so a name without a terminator is cut at the record's end.
    std::memcpy(text, record.payload + kNameOffset, sizeof text - 1);
    text[sizeof text - 1] = 0;  // a name without its terminator ends with the record
    // The limit of 17 leaves room for 16 characters and a terminator.
    pelStrFromUtf8(player.name, 17, nullptr, text);
}

bool readHostRecords(NetLobbyLink& lobby, const LoungeRecord& role, NetSessionPlan& plan) {
    const uint32_t clients = plan.table.count - 1;
    // The host record must state exactly count - 1 clients: with 3 players it must say 2. Then
    // exactly that many client records follow.
    if (lobbyWord(role, 0) != clients) return false;
    LoungeRecord record;
    for (uint32_t k = 0; k < clients; ++k) {
        if (!readType(lobby, kLobbyRecordClient, record)) return false;
        plan.clientKeys[k] = lobbyWord(record, 0);
        plan.clientAddresses[k] = lobbyWord(record, 1);
        plan.clientRelayPorts[k] = portWord(record, 2);
    }
    return true;
}

void readPeerRecord(const LoungeRecord& role, NetSessionPlan& plan) {
    plan.key = lobbyWord(role, 0);
    plan.ownId = lobbyWord(role, 1);
    plan.hostAddress = lobbyWord(role, 2);
    plan.hostRelayPort = portWord(role, 3);
}

}  // namespace

uint32_t lobbyWord(const LoungeRecord& record, uint32_t index) {
    uint32_t word = 0;
    // An index past the payload gives 0 instead of reading outside the record.
    if (index < sizeof record.payload / 4) {
        const uint8_t* bytes = record.payload + index * 4;
        // The bytes 01 02 00 00 give 0x201, which is 513.
        word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    }
    return word;
}

std::optional<NetSessionPlan> readSessionPlan(NetLobbyLink& lobby) {
    NetSessionPlan plan;
    LoungeRecord record;
    if (!readType(lobby, kLobbyRecordRelay, record)) return std::nullopt;
    plan.relay = {lobbyWord(record, 0), portWord(record, 1), portWord(record, 2)};
    if (!readType(lobby, kLobbyRecordPlayerCount, record)) return std::nullopt;
    // The table holds four players: a larger count is out of order like a count of 1.
    const uint32_t count = lobbyWord(record, 0);
    if (count < 2 || count > kNetMaxPlayers) return std::nullopt;
    plan.table.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (!readType(lobby, kLobbyRecordPlayer, record)) return std::nullopt;
        readPlayer(record, plan.table.players[i]);
    }
    // The role record's type decides which of the remaining readers runs. A participant and a
    // spectator share the same layout.
    if (!lobby.read(&record)) return std::nullopt;
    switch (record.type) {
    case kLobbyRecordHost:
        plan.role = NetRole::Host;
        if (!readHostRecords(lobby, record, plan)) return std::nullopt;
        return plan;
    case kLobbyRecordParticipant:
    case kLobbyRecordSpectator:
        plan.role =
            record.type == kLobbyRecordParticipant ? NetRole::Participant : NetRole::Spectator;
        readPeerRecord(record, plan);
        return plan;
    default:
        return std::nullopt;
    }
}
