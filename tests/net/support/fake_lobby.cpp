/*
 * Stands in for the lobby over two pipes: the test writes records into one for the game to read,
 * and reads the game's answer types back from the other. The constructor hands the game's ends to
 * config_ through lounge start options, and link_ reads and writes through config_. answers()
 * returns any answers awaitAnswer already drained into kept_ ahead of those still in the pipe, so
 * nothing polled is lost.
 */
#include "tests/net/support/fake_lobby.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tessera::test {

FakeLobby::FakeLobby() {
    if (pipe(toGame_) != 0 || pipe(fromGame_) != 0) throw std::runtime_error("pipe");
    // Only the answer pipe's read end is made non-blocking, so answers() and awaitAnswer poll
    // without stalling when the game has written nothing.
    fcntl(fromGame_[0], F_SETFL, O_NONBLOCK);
    StartOptions options;
    options.mode = StartMode::Lounge;
    options.inputPipe = static_cast<uint32_t>(toGame_[0]);
    options.outputPipe = static_cast<uint32_t>(fromGame_[1]);
    // Start options that config_ refuses make the fake unusable, so the constructor throws rather
    // than leave a half-built lobby.
    if (!config_.applyStartOptions(options)) throw std::runtime_error("lounge options");
    link_.read = [this](LoungeRecord* record) { return config_.readLoungeData(record); };
    link_.write = [this](uint32_t type) { return config_.writeLoungeData(type); };
}

FakeLobby::~FakeLobby() {
    for (int fd : {toGame_[0], toGame_[1], fromGame_[0], fromGame_[1]}) close(fd);
}

void FakeLobby::sendRaw(uint32_t type, const std::vector<uint8_t>& payload) {
    if (!writeLobbyRaw(toGame_[1], type, payload)) throw std::runtime_error("lobby write");
}

void FakeLobby::send(uint32_t type, std::initializer_list<uint32_t> words) {
    if (!writeLobbyRecord(toGame_[1], type, words)) throw std::runtime_error("lobby write");
}

void FakeLobby::sendPlayer(uint32_t id, const std::string& name) {
    if (!writeLobbyPlayer(toGame_[1], id, name)) throw std::runtime_error("lobby write");
}

void FakeLobby::sendTable(const std::vector<uint32_t>& ids) {
    if (!writeLobbyTable(toGame_[1], ids)) throw std::runtime_error("lobby write");
}

void FakeLobby::failGameEnd() {
    const int null = open("/dev/null", O_RDONLY);
    // dup2 puts /dev/null over the game's read end, so the game reads end of file; the test's
    // write end stays open.
    if (null < 0 || dup2(null, toGame_[0]) < 0) throw std::runtime_error("lobby pipe");
    close(null);
}

std::vector<uint32_t> FakeLobby::answers() {
    // A moved-from vector is valid but unspecified, so clear() makes kept_ empty for the next
    // call.
    std::vector<uint32_t> all = std::move(kept_);
    kept_.clear();
    for (uint32_t type : answers_.take(fromGame_[0])) all.push_back(type);
    return all;
}

bool FakeLobby::awaitAnswer(uint32_t type) {
    for (int i = 0; i < 2000; ++i) {
        // Only answers taken in this pass are searched, so a matching answer kept from an earlier
        // pass does not count. 2000 passes of 10 ms bound the wait to about 20 s.
        const size_t seen = kept_.size();
        for (uint32_t taken : answers_.take(fromGame_[0])) kept_.push_back(taken);
        if (std::find(kept_.begin() + static_cast<ptrdiff_t>(seen), kept_.end(), type) !=
            kept_.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace tessera::test
