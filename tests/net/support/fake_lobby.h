#pragma once
// The lobby program for tests: two real pipes, the game's end read and written through a
// Config in lounge mode as System does, the lobby's end driven by the test.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/config/config.h"
#include "net/net_context.h"
#include "tests/net/support/lobby_pipe.h"

namespace tessera::test {

class FakeLobby {
public:
    FakeLobby();
    ~FakeLobby();
    FakeLobby(const FakeLobby&) = delete;
    FakeLobby& operator=(const FakeLobby&) = delete;

    // The game's side of the pipes.
    NetLobbyLink& link() { return link_; }

    // Writes one record to the game: the type and payload words from word 0 on.
    void send(uint32_t type, std::initializer_list<uint32_t> words = {});
    // A player record: the identifier and the name's bytes (UTF-8) with a terminator.
    void sendPlayer(uint32_t id, const std::string& name);
    // A record of raw payload bytes.
    void sendRaw(uint32_t type, const std::vector<uint8_t>& payload);

    // Relay, count and players: the records every role reads first (no relay path).
    void sendTable(const std::vector<uint32_t>& ids);

    // Makes every later read of the game's end of the lobby's pipe fail, as a pipe whose
    // descriptor has gone does (it is replaced by one that cannot tell its waiting bytes).
    void failGameEnd();

    // The types of every record the game has written since the last call.
    std::vector<uint32_t> answers();
    // Waits (bounded: about 20 s) until the game has written a record of that type; what it
    // wrote meanwhile stays for answers(). False when none came.
    bool awaitAnswer(uint32_t type);

private:
    int toGame_[2] = {-1, -1};
    int fromGame_[2] = {-1, -1};
    Config config_;
    NetLobbyLink link_;
    LobbyAnswers answers_;
    std::vector<uint32_t> kept_;  // taken by awaitAnswer, not yet by answers()
};

}  // namespace tessera::test
