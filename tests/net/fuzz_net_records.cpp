// Feeds arbitrary bytes to the readers of what peers and the lobby send: cut into 276-byte
// lobby records for the session description, and whole as each set-up message. A plan that is
// read must hold a count of 2 to 4, terminated names and ports inside their range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/lobby_records.h"
#include "net/wire_messages.h"

namespace {

void checkPlan(const NetSessionPlan& plan) {
    if (plan.table.count < 2 || plan.table.count > kNetMaxPlayers) std::abort();
    for (const NetPlayerRecord& player : plan.table.players) {
        bool terminated = false;
        for (uint32_t i = 0; i <= 16; ++i) terminated = terminated || player.name[i] == 0;
        if (!terminated) std::abort();
    }
    for (int32_t port :
         {plan.relay.port, plan.relay.localPort, plan.hostRelayPort, plan.clientRelayPorts[0],
          plan.clientRelayPorts[1], plan.clientRelayPorts[2]})
        if (port < kNoPort || port > 0xFFFF) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0;
    NetLobbyLink lobby;
    lobby.read = [&](LoungeRecord* record) {
        if (size - offset < sizeof(LoungeRecord)) return false;
        std::memcpy(record, data + offset, sizeof(LoungeRecord));
        offset += sizeof(LoungeRecord);
        return true;
    };
    lobby.write = [](uint32_t) { return true; };
    if (const std::optional<NetSessionPlan> plan = readSessionPlan(lobby)) checkPlan(*plan);

    const uint32_t length = static_cast<uint32_t>(size < 64 ? size : 64);
    netDecodeHello(data, length);
    netDecodeWord(data, length);
    netDecodeDescription(data, length);
    netDecodeVersionAnswer(data, length);
    netDecodeConnectInfo(data, length);
    return 0;
}
