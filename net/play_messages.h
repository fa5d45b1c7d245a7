#pragma once
// The one-byte-code messages of play and the records of the spectator stream, little-endian.
#include <array>
#include <cstdint>
#include <optional>

#include "net/net.h"
#include "net/net_player_table.h"

inline constexpr uint8_t kNetKeepAliveToPeer = 24;  // host to participant and spectator, back
inline constexpr uint8_t kNetKeepAliveToHost = 213;
inline constexpr uint8_t kNetRoundStart = 52;  // + u32 shared seed
inline constexpr uint8_t kNetReady = 171;
inline constexpr uint8_t kNetGo = 114;
inline constexpr uint8_t kNetBundleCode = 97;  // bundle to a participant; frame in the stream
inline constexpr uint8_t kNetInputCode = 184;  // unreliable
inline constexpr uint8_t kNetStall = 33;
inline constexpr uint8_t kNetStallWait = 87;
inline constexpr uint8_t kNetResume = 73;
inline constexpr uint8_t kNetTooFarAhead = 240;
inline constexpr uint8_t kNetDrained = 174;
inline constexpr uint8_t kNetResetAcknowledged = 227;
inline constexpr uint8_t kNetRoundReset = 135;
inline constexpr uint8_t kNetIgnored = 196;
inline constexpr uint8_t kNetEndOfStream = 64;
inline constexpr uint8_t kNetSkippedRecord = 149;  // {code, byte, n, n bytes}

inline constexpr uint32_t kNetMessageBytes = 256;  // the longest reliable message
inline constexpr uint32_t kNetRoundStartSize = 5;
inline constexpr uint32_t kNetBundleSize = 49;
inline constexpr uint32_t kNetInputSize = 13;
inline constexpr uint32_t kNetFrameSize = 17;

// One frame's inputs as the host sends them: every player's word and, per client, the frame
// number and lead of the input message the word came from (0 for the host and absent players).
struct NetBundle {
    uint32_t input[kNetMaxPlayers];
    uint32_t frameNo[kNetMaxPlayers];
    uint32_t lead[kNetMaxPlayers];
};

// A participant's input of one tick.
struct NetInputMessage {
    uint32_t word;
    uint32_t frameNo;  // the participant's tick counter
    uint32_t lead;     // the counter minus the frame number the host last reported back
};

std::array<uint8_t, kNetBundleSize> netEncodeBundle(const NetBundle& bundle);
std::optional<NetBundle> netDecodeBundle(const uint8_t* bytes, uint32_t size);
std::array<uint8_t, kNetInputSize> netEncodeInput(const NetInputMessage& input);
std::optional<NetInputMessage> netDecodeInput(const uint8_t* bytes, uint32_t size);
std::array<uint8_t, kNetRoundStartSize> netEncodeRoundStart(uint32_t seed);
std::optional<uint32_t> netDecodeRoundStart(const uint8_t* bytes, uint32_t size);
// The stream's frame record: {97, the four input words}.
std::array<uint8_t, kNetFrameSize> netEncodeFrame(const uint32_t (&input)[kNetMaxPlayers]);
std::optional<std::array<uint32_t, kNetMaxPlayers>> netDecodeFrame(const uint8_t* bytes,
                                                                   uint32_t size);

// The input word of a source: refreshed once, then bit (i mod 32) set for each button i whose
// value is 0.5 or more. A source without a refresh or value function packs 0.
uint32_t netPackInput(const NetInputSource& source, uint32_t buttons);

// Whether frame number `number` is older than `stored`: below it by less than 2^31, so that a
// counter wrapping past the largest value is newer again.
inline bool netFrameIsOlder(uint32_t number, uint32_t stored) {
    const uint32_t behind = stored - number;
    return behind != 0 && behind < 0x80000000u;
}
