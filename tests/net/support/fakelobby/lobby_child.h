#pragma once
// One game started by the fake lobby program: a process with two pipes to the lobby, run
// headless in folders of its own.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/net/support/lobby_pipe.h"

namespace tessera::test {

struct ChildPlan {
    std::string role;        // its name in the log: "host", "participant", "spectator"
    std::string app;         // the game program
    std::string programDir;  // TESSERA_PROGRAM_DIR
    std::string home;        // its folders: data, config, run, and its output
    uint16_t port = 0;       // TESSERA_NET_PORT
};

class LobbyChild {
public:
    explicit LobbyChild(ChildPlan plan) : plan_(std::move(plan)) {}
    ~LobbyChild();
    LobbyChild(const LobbyChild&) = delete;
    LobbyChild& operator=(const LobbyChild&) = delete;

    // Makes its folders and pipes and starts it with "--lounge <in> <out>"; its standard
    // output and error go to "<home>/output.txt". False when it could not be started.
    bool start();
    bool started() const { return pid_ > 0; }
    // The pipe the lobby writes its records to.
    int toGame() const { return toGame_; }
    // The records the game wrote since the last call.
    std::vector<uint32_t> answers() { return answers_.take(fromGame_); }
    // Once it has ended: its exit code, or 128 + the signal that ended it. Reaped here.
    std::optional<int> ended();
    void kill();
    const std::string& role() const { return plan_.role; }

private:
    ChildPlan plan_;
    pid_t pid_ = -1;
    int toGame_ = -1;
    int fromGame_ = -1;
    std::optional<int> status_;
    LobbyAnswers answers_;
};

}  // namespace tessera::test
