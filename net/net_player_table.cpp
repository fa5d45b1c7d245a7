/*
 * Answers per-player lookups and the session's input delay from the lobby's player table.
 */
#include "net/net_player_table.h"

const NetPlayerRecord& NetPlayerTable::record(int32_t player) const {
    static const NetPlayerRecord kZero{};
    // Negative indices, such as a spectator's -2, also get the shared zero record.
    if (player < 0 || player >= static_cast<int32_t>(kNetMaxPlayers)) return kZero;
    return players[player];
}

uint32_t NetPlayerTable::inputDelay() const {
    uint32_t delay = 0;
    for (const NetPlayerRecord& player : players)
        if (player.latency > delay) delay = player.latency;
    return delay;
}
