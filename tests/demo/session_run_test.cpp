// The demo in a network session: three tessera processes (host, participant and a spectator
// that joins late) started headless by the fake lobby program over real pipes and loopback
// UDP. The runs take one another's time, so they run one at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "net/lobby_records.h"
#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/temp_dir.h"

namespace tessera::test {
namespace {

const char* const kRoles[] = {"host", "participant", "spectator"};

// What the lobby saw of each game: the records it wrote and how it ended.
struct Peer {
    std::vector<uint32_t> records;
    int exitCode = -1;
    bool hung = false;
};

// Holds a lock that every session run of this machine takes, for the life of the object.
class OneAtATime {
public:
    OneAtATime() {
        fd_ = open((std::filesystem::temp_directory_path() / "tessera-session-runs.lock").c_str(),
                   O_RDWR | O_CREAT, 0666);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~OneAtATime() {
        if (fd_ >= 0) close(fd_);
    }

private:
    int fd_ = -1;
};

// Runs the fake lobby over the demo's game folder with `options` added; every game keeps its
// folders and state hashes under "<home>/<role>".
std::map<std::string, Peer> runSession(const TempDir& home, const std::string& options) {
    for (const char* role : kRoles) {
        const std::string data = home.file(std::string(role) + "/data/TesseraDemo");
        std::filesystem::create_directories(data);
        // A game the lobby starts reads its own section of the settings.
        writeWindowSettings(data + "/tessera.ini", 640, 480, u"NetConfig");
    }
    const std::string command =
        std::string("'" TESSERA_FAKELOBBY_PATH "' --app '" TESSERA_APP_PATH "' --game '") +
        std::getenv("TESSERA_DEMO_GAME_DIR") + "' --home '" + home.file("") + "' --limit 240 " +
        options;
    std::map<std::string, Peer> peers;
    FILE* lobby = popen(command.c_str(), "r");
    if (!lobby) return peers;
    char line[256];
    while (std::fgets(line, sizeof line, lobby)) {
        std::istringstream in(line);
        std::string role, event;
        int value = 0;
        in >> role >> event >> value;
        Peer& peer = peers[role];
        if (event == "record") peer.records.push_back(uint32_t(value));
        if (event == "exit") peer.exitCode = value;
        if (event == "hung") peer.hung = true;
    }
    pclose(lobby);
    return peers;
}

// One peer's state hashes, by engine run: the kind of engine and, frame by frame, the named
// components except the engine's own, which counts the frames of the run.
struct Round {
    EngineKind kind = EngineKind::Simple;
    std::vector<std::string> frames;
};
using Stream = std::map<int, Round>;

Stream stateHashes(const TempDir& home, const std::string& role) {
    Stream runs;
    std::ifstream in(home.file(role + "/hashes.txt"));
    int run = 0, kind = 0, frame = 0;
    std::string total, rest;
    while (in >> run >> kind >> frame >> total && std::getline(in, rest)) {
        std::istringstream components(rest);
        std::string component, kept;
        while (components >> component)
            if (component.rfind("engine=", 0) != 0) kept += component + " ";
        runs[run].kind = static_cast<EngineKind>(kind);
        runs[run].frames.push_back(kept);
    }
    return runs;
}

// How many frames ran before a round's first inputs differs between peers; the frames from
// the first change of state on are the same everywhere.
std::vector<std::string> fromFirstChange(const std::vector<std::string>& frames) {
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] != frames[0]) return {frames.begin() + ptrdiff_t(i), frames.end()};
    return {};
}

TEST(DemoSession, ThreePeersPlayInStepAndReportInOrder) {
    const OneAtATime turn;
    TempDir home;
    std::map<std::string, Peer> peers = runSession(home, "--spectator 2000");
    const std::map<std::string, std::vector<uint32_t>> records = {
        {"host", {0, 3, 3, 4, 5}},
        {"participant", {1, 2, 3, 3, 4, 5}},
        {"spectator", {1, 2, 3, 4, 5}},
    };
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        EXPECT_FALSE(peers[role].hung);
        EXPECT_EQ(peers[role].exitCode, 0);
        EXPECT_EQ(peers[role].records, records.at(role));
    }
    // The start hands over at once; the duel and the yard are the session's two rounds.
    const Stream host = stateHashes(home, "host");
    std::vector<EngineKind> kinds;
    for (const auto& [run, round] : host) kinds.push_back(round.kind);
    ASSERT_EQ(kinds,
              (std::vector<EngineKind>{EngineKind::Simple, EngineKind::Action, EngineKind::Field}));
    for (const char* role : {"participant", "spectator"}) {
        const Stream other = stateHashes(home, role);
        ASSERT_EQ(other.size(), host.size()) << role;
        for (const auto& [run, round] : host) {
            const std::vector<std::string> ours = fromFirstChange(round.frames);
            const std::vector<std::string> theirs = fromFirstChange(other.at(run).frames);
            if (run > 0) {
                ASSERT_GT(ours.size(), 500u) << "run " << run;
            }
            ASSERT_EQ(theirs.size(), ours.size()) << role << " run " << run;
            for (size_t i = 0; i < ours.size(); ++i)
                ASSERT_EQ(theirs[i], ours[i]) << role << " run " << run << " frame " << i;
        }
    }
}

// A session that fails ends every game, none by the lobby's limit: each game that fails writes
// the failure record (a set-up failure its own reason first) and exits with 1; a session
// already running writes "finished" as it closes. The participant killed in play, the lobby
// cancelling the host in play, and a participant of another version at set-up. The spectator
// fails whether it was still setting up or already watching; one that the lobby cancels while
// it watches writes "finished" (as it stops reading and again as it closes) and no failure.
TEST(DemoSession, AFailureEndsEveryGameWithoutAHang) {
    const OneAtATime turn;
    const int killed = 128 + 9;
    const struct {
        const char* name;
        std::string options;
        bool otherVersion;
        std::map<std::string, int> exitCodes;
        // The last records of the games whose end does not depend on timing.
        std::map<std::string, std::vector<uint32_t>> lastRecords;
        // The game the lobby cancels, which fails without the failure record.
        std::string cancelled;
    } cases[] = {
        {"participant killed",
         "--spectator 1000 --kill participant@6000",
         false,
         {{"host", 1}, {"participant", killed}, {"spectator", 1}},
         {{"host", {4, 6, 5}}, {"participant", {4}}},
         ""},
        {"the lobby cancels the watching spectator, then the participant is killed in the yard",
         "--spectator 1000 --send spectator:10@1000 --kill participant@20000",
         false,
         {{"host", 1}, {"participant", killed}, {"spectator", 1}},
         {{"host", {4, 6, 5}}, {"participant", {4}}, {"spectator", {4, 5, 5}}},
         "spectator"},
        {"the lobby cancels the host in play",
         "--spectator 1000 --send host:10@6000",
         false,
         {{"host", 1}, {"participant", 1}, {"spectator", 1}},
         {{"host", {4, 6, 5}}, {"participant", {4, 6, 5}}},
         ""},
        {"another version",
         "",
         true,
         {{"host", 1}, {"participant", 1}},
         {{"host", {3, 9, 6}}, {"participant", {3, 9, 6}}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::string options = c.options;
        if (c.otherVersion) {
            const std::string game = home.file("other");
            std::filesystem::copy(std::getenv("TESSERA_DEMO_GAME_DIR"), game);
            std::ofstream(game + "/ver", std::ios::binary | std::ios::trunc)
                << std::string("\0\0\0\2", 4);
            options += " --participant-game '" + game + "'";
        }
        std::map<std::string, Peer> peers = runSession(home, options);
        EXPECT_EQ(peers.size(), c.exitCodes.size());
        for (const auto& [role, code] : c.exitCodes) {
            SCOPED_TRACE(role);
            const Peer& peer = peers[role];
            EXPECT_FALSE(peer.hung);
            EXPECT_EQ(peer.exitCode, code);
            const bool failed = std::find(peer.records.begin(), peer.records.end(),
                                          kLobbyAnswerFailure) != peer.records.end();
            EXPECT_EQ(failed, code == 1 && role != c.cancelled);
            const auto last = c.lastRecords.find(role);
            if (last == c.lastRecords.end()) continue;
            const std::vector<uint32_t>& tail = last->second;
            ASSERT_GE(peer.records.size(), tail.size());
            EXPECT_EQ(std::vector<uint32_t>(peer.records.end() - ptrdiff_t(tail.size()),
                                            peer.records.end()),
                      tail);
        }
    }
}

}  // namespace
}  // namespace tessera::test
