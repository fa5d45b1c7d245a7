#pragma once
#include <cstdint>

inline constexpr uint32_t kNetMaxPlayers = 4;
inline constexpr uint32_t kNetNameUnits = 18;  // 16 characters, a terminator and one spare unit

// One player as the lobby describes it and set-up measures it.
struct NetPlayerRecord {
    uint32_t id;                   // the lobby's identifier
    char16_t name[kNetNameUnits];  // zero-terminated, at most 16 characters
    int32_t connect;               // 0 main session (and the host itself), 1 relay path
    uint32_t latency;              // round trip to the host in frames (0 for the host)
};

// The session's players, 2 to 4; records past the count stay zero.
struct NetPlayerTable {
    uint32_t count;
    NetPlayerRecord players[kNetMaxPlayers];

    // The record of a player index, or an all-zero record for an index outside 0 to 3.
    const NetPlayerRecord& record(int32_t player) const;
    // The largest latency over the players.
    uint32_t inputDelay() const;
};
