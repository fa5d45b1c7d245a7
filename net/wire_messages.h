#pragma once
#include <array>
#include <cstdint>
#include <optional>

// The set-up messages peers put on a reliable-UDP session, little-endian. Each reader takes
// exactly its size and answers nothing for any other.

inline constexpr int32_t kNetHelloParticipant = -1;
inline constexpr int32_t kNetHelloSpectator = -2;
inline constexpr int32_t kNetAccept = -3;
inline constexpr int32_t kNetHelloPunch = -4;

inline constexpr uint32_t kNetHelloSize = 12;
inline constexpr uint32_t kNetWordSize = 4;  // accept, tick, echo, latency result
inline constexpr uint32_t kNetDescriptionSize = 16;
inline constexpr uint32_t kNetVersionAnswerSize = 8;
inline constexpr uint32_t kNetConnectInfoSize = 32;

// A peer's first words: participant, spectator or punch hello.
struct NetHello {
    int32_t kind;
    uint32_t key;
    uint32_t id;
};

// What the host tells each peer of the session.
struct NetDescription {
    uint32_t gameId;
    uint32_t gameVersion;
    uint32_t playerCount;
    uint32_t playerIndex;  // spectator: 0
};

// The peer's game identifier and version.
struct NetVersionAnswer {
    uint32_t gameId;
    uint32_t gameVersion;
};

// Every player's connect state and latency, by player index.
struct NetConnectInfo {
    int32_t connect[4];
    uint32_t latency[4];
};

std::array<uint8_t, kNetHelloSize> netEncodeHello(const NetHello& hello);
std::optional<NetHello> netDecodeHello(const uint8_t* bytes, uint32_t size);

// A one-word message: accept (-3), tick, echo or latency result.
std::array<uint8_t, kNetWordSize> netEncodeWord(uint32_t word);
std::optional<uint32_t> netDecodeWord(const uint8_t* bytes, uint32_t size);

std::array<uint8_t, kNetDescriptionSize> netEncodeDescription(const NetDescription& description);
std::optional<NetDescription> netDecodeDescription(const uint8_t* bytes, uint32_t size);

std::array<uint8_t, kNetVersionAnswerSize> netEncodeVersionAnswer(const NetVersionAnswer& answer);
std::optional<NetVersionAnswer> netDecodeVersionAnswer(const uint8_t* bytes, uint32_t size);

std::array<uint8_t, kNetConnectInfoSize> netEncodeConnectInfo(const NetConnectInfo& info);
std::optional<NetConnectInfo> netDecodeConnectInfo(const uint8_t* bytes, uint32_t size);
