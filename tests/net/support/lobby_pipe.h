#pragma once
// The lobby's side of the record pipes: whole records written to the game's input pipe, and
// the game's answers collected from its output pipe.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/config/lounge_record.h"

namespace tessera::test {

// The words of a port the lobby gives as "none".
inline constexpr uint32_t kLobbyNoPort = 0xFFFFFFFF;
// The address the lobby gives for a peer on this machine: 127.0.0.1.
inline constexpr uint32_t kLobbyLoopback = 0x7F000001;

// Each writes one record to the pipe `fd`; false when it was not written whole.
// The type and payload words from word 0 on.
bool writeLobbyRecord(int fd, uint32_t type, std::initializer_list<uint32_t> words = {});
// A record of raw payload bytes (cut at the payload's size).
bool writeLobbyRaw(int fd, uint32_t type, const std::vector<uint8_t>& payload);
// A player record: the identifier and the name's bytes (UTF-8) with a terminator.
bool writeLobbyPlayer(int fd, uint32_t id, const std::string& name);
// Relay (none), count and players: the records every role reads first.
bool writeLobbyTable(int fd, const std::vector<uint32_t>& ids);

// Collects the game's answers from a non-blocking pipe, whole records only: a record split
// over two reads is kept until its rest arrives.
class LobbyAnswers {
public:
    // The types of the records completed since the last call; `closed` is set at the end of
    // the pipe.
    std::vector<uint32_t> take(int fd, bool* closed = nullptr);

private:
    std::vector<uint8_t> partial_;
};

}  // namespace tessera::test
