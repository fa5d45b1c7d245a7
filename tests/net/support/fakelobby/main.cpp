// The lobby program of the process tests: starts a host, a participant and optionally a late
// spectator of one two-player session, writes each its records, and logs on standard output
// every record they write and how each ended:
//   <role> record <type>
//   <role> exit <code>        (128 + n: ended by signal n)
//   <role> hung               (still running at the limit: killed)
// The spectator's start counts from the host's "running" record, when play begins; an action
// on a game counts from that game's own "running" record, so that a spectator, whose set-up
// takes its own time, is acted on while it watches.
//
//   fakelobby --app PATH --game DIR --home DIR [--participant-game DIR] [--spectator MS]
//             [--kill ROLE@MS] [--send ROLE:TYPE@MS] [--limit SECONDS]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/lobby_records.h"
#include "tests/net/support/fakelobby/lobby_child.h"
#include "tests/net/support/setup_party.h"

namespace tessera::test {
namespace {

constexpr uint32_t kHostId = 1001, kParticipantId = 1002, kSpectatorId = 1003;
constexpr uint32_t kParticipantKey = 0x5A17, kSpectatorKey = 0x5A18;

struct Action {
    std::string role;
    uint32_t type = 0;  // the record to send; unused for a kill
    bool kill = false;
    int64_t at = 0;  // milliseconds after the target began to play
    bool done = false;
};

struct Options {
    std::string app, game, home, participantGame;
    int64_t spectatorAt = -1;  // none
    std::vector<Action> actions;
    int64_t limitMs = 300000;
};

int64_t nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// "ROLE@MS" or "ROLE:TYPE@MS"; false when malformed.
bool parseAction(const std::string& text, bool kill, Action& action) {
    const size_t at = text.find('@');
    if (at == std::string::npos) return false;
    std::string role = text.substr(0, at);
    if (!kill) {
        const size_t colon = role.find(':');
        if (colon == std::string::npos) return false;
        action.type = uint32_t(std::strtoul(role.c_str() + colon + 1, nullptr, 10));
        role.resize(colon);
    }
    action.role = role;
    action.kill = kill;
    action.at = std::strtoll(text.c_str() + at + 1, nullptr, 10);
    return role == "host" || role == "participant" || role == "spectator";
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        Action action;
        if (name == "--app")
            options.app = value;
        else if (name == "--game")
            options.game = value;
        else if (name == "--home")
            options.home = value;
        else if (name == "--participant-game")
            options.participantGame = value;
        else if (name == "--spectator")
            options.spectatorAt = std::strtoll(value.c_str(), nullptr, 10);
        else if (name == "--limit")
            options.limitMs = std::strtoll(value.c_str(), nullptr, 10) * 1000;
        else if ((name == "--kill" || name == "--send") &&
                 parseAction(value, name == "--kill", action))
            options.actions.push_back(action);
        else
            return false;
    }
    if (argc % 2 == 0) return false;
    if (options.participantGame.empty()) options.participantGame = options.game;
    return !options.app.empty() && !options.game.empty() && !options.home.empty();
}

class Lobby {
public:
    explicit Lobby(const Options& options)
        : options_(options), port_(static_cast<uint16_t>(freeUdpPort())) {}

    int run() {
        if (port_ == 0) return fail("no free port");
        host_ = startChild("host", options_.game);
        if (!host_) return fail("cannot start the host");
        const int in = host_->toGame();
        if (!writeLobbyTable(in, {kHostId, kParticipantId}) ||
            !writeLobbyRecord(in, kLobbyRecordHost, {1}) ||
            !writeLobbyRecord(in, kLobbyRecordClient,
                              {kParticipantKey, kLobbyLoopback, kLobbyNoPort}))
            return fail("cannot write the host's records");
        const int64_t limit = nowMs() + options_.limitMs;
        while (!allEnded()) {
            if (nowMs() > limit) {
                for (LobbyChild* child : children())
                    if (!child->ended()) {
                        std::printf("%s hung\n", child->role().c_str());
                        child->kill();
                    }
                limit_ = true;
            }
            poll();
            struct timespec pause = {0, 10 * 1000000};
            nanosleep(&pause, nullptr);
        }
        poll();
        return 0;
    }

private:
    std::unique_ptr<LobbyChild> startChild(const char* role, const std::string& game) {
        auto child = std::make_unique<LobbyChild>(
            ChildPlan{role, options_.app, game, options_.home + "/" + role, port_});
        if (!child->start()) return nullptr;
        return child;
    }

    std::vector<LobbyChild*> children() {
        std::vector<LobbyChild*> list{host_.get()};
        if (participant_) list.push_back(participant_.get());
        if (spectator_) list.push_back(spectator_.get());
        return list;
    }

    LobbyChild* child(const std::string& role) {
        for (LobbyChild* c : children())
            if (c->role() == role) return c;
        return nullptr;
    }

    bool allEnded() {
        if (limit_) {
            for (LobbyChild* child : children())
                while (!child->ended()) nanosleep(&kShortPause, nullptr);
            return true;
        }
        for (LobbyChild* child : children())
            if (!child->ended()) return false;
        return !spectatorDue();
    }

    // The spectator is still to come while the host plays.
    bool spectatorDue() const {
        return options_.spectatorAt >= 0 && !spectator_ && playSince_ >= 0 && !host_->ended();
    }

    // Logs the children's records and ends, and runs the actions that are due.
    void poll() {
        for (LobbyChild* child : children()) {
            for (uint32_t type : child->answers()) {
                std::printf("%s record %u\n", child->role().c_str(), type);
                if (type == kLobbyAnswerRunning && !runningSince_.count(child))
                    runningSince_[child] = nowMs();
                if (child != host_.get()) continue;
                if (type == kLobbyAnswerWaiting && !participant_) startParticipant();
                if (type == kLobbyAnswerRunning && playSince_ < 0) playSince_ = nowMs();
            }
            if (const std::optional<int> code = child->ended(); code && !reported(child)) {
                for (uint32_t type : child->answers())
                    std::printf("%s record %u\n", child->role().c_str(), type);
                std::printf("%s exit %d\n", child->role().c_str(), *code);
                reported_.push_back(child);
            }
        }
        std::fflush(stdout);
        if (playSince_ < 0) return;
        if (spectatorDue() && nowMs() - playSince_ >= options_.spectatorAt) startSpectator();
        for (Action& action : options_.actions) {
            LobbyChild* target = child(action.role);
            if (action.done || !target || !runningSince_.count(target) ||
                nowMs() - runningSince_[target] < action.at)
                continue;
            action.done = true;
            if (action.kill)
                target->kill();
            else
                writeLobbyRecord(target->toGame(), action.type);
        }
    }

    // A participant is told of the session once its host waits for it.
    void startParticipant() {
        participant_ = startChild("participant", options_.participantGame);
        if (!participant_) {
            std::printf("participant not started\n");
            return;
        }
        const int in = participant_->toGame();
        writeLobbyTable(in, {kHostId, kParticipantId});
        writeLobbyRecord(in, kLobbyRecordParticipant,
                         {kParticipantKey, kParticipantId, kLobbyLoopback, kLobbyNoPort});
    }

    void startSpectator() {
        spectator_ = startChild("spectator", options_.game);
        if (!spectator_) {
            std::printf("spectator not started\n");
            options_.spectatorAt = -1;
            return;
        }
        const int in = spectator_->toGame();
        writeLobbyTable(in, {kHostId, kParticipantId});
        writeLobbyRecord(in, kLobbyRecordSpectator,
                         {kSpectatorKey, kSpectatorId, kLobbyLoopback, kLobbyNoPort});
        writeLobbyRecord(host_->toGame(), kLobbyRecordSpectatorExpected,
                         {kSpectatorKey, kSpectatorId, kLobbyLoopback, kLobbyNoPort});
    }

    bool reported(LobbyChild* child) const {
        for (LobbyChild* c : reported_)
            if (c == child) return true;
        return false;
    }

    int fail(const char* why) {
        std::fprintf(stderr, "fakelobby: %s\n", why);
        return 1;
    }

    static constexpr timespec kShortPause = {0, 10 * 1000000};
    Options options_;
    uint16_t port_;
    std::unique_ptr<LobbyChild> host_, participant_, spectator_;
    std::vector<LobbyChild*> reported_;
    std::map<LobbyChild*, int64_t> runningSince_;
    int64_t playSince_ = -1;
    bool limit_ = false;
};

}  // namespace
}  // namespace tessera::test

int main(int argc, char** argv) {
    tessera::test::Options options;
    if (!tessera::test::parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: fakelobby --app PATH --game DIR --home DIR [--participant-game DIR]\n"
                     "  [--spectator MS] [--kill ROLE@MS] [--send ROLE:TYPE@MS] [--limit S]\n");
        return 2;
    }
    return tessera::test::Lobby(options).run();
}
