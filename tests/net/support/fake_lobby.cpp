#include "tests/net/support/fake_lobby.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "net/lobby_records.h"

namespace tessera::test {

FakeLobby::FakeLobby() {
    if (pipe(toGame_) != 0 || pipe(fromGame_) != 0) throw std::runtime_error("pipe");
    fcntl(fromGame_[0], F_SETFL, O_NONBLOCK);
    StartOptions options;
    options.mode = StartMode::Lounge;
    options.inputPipe = static_cast<uint32_t>(toGame_[0]);
    options.outputPipe = static_cast<uint32_t>(fromGame_[1]);
    if (!config_.applyStartOptions(options)) throw std::runtime_error("lounge options");
    link_.read = [this](LoungeRecord* record) { return config_.readLoungeData(record); };
    link_.write = [this](uint32_t type) { return config_.writeLoungeData(type); };
}

FakeLobby::~FakeLobby() {
    for (int fd : {toGame_[0], toGame_[1], fromGame_[0], fromGame_[1]}) close(fd);
}

void FakeLobby::sendRaw(uint32_t type, const std::vector<uint8_t>& payload) {
    LoungeRecord record{};
    record.type = type;
    if (!payload.empty())
        std::memcpy(record.payload, payload.data(),
                    std::min(payload.size(), sizeof record.payload));
    if (write(toGame_[1], &record, sizeof record) != sizeof record)
        throw std::runtime_error("lobby write");
}

void FakeLobby::send(uint32_t type, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> payload;
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(word >> (8 * i)));
    sendRaw(type, payload);
}

void FakeLobby::sendPlayer(uint32_t id, const std::string& name) {
    std::vector<uint8_t> payload;
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(id >> (8 * i)));
    payload.insert(payload.end(), name.begin(), name.end());
    payload.push_back(0);
    sendRaw(kLobbyRecordPlayer, payload);
}

void FakeLobby::sendTable(const std::vector<uint32_t>& ids) {
    send(kLobbyRecordRelay, {0, kLobbyNoPort, kLobbyNoPort});
    send(kLobbyRecordPlayerCount, {static_cast<uint32_t>(ids.size())});
    for (size_t i = 0; i < ids.size(); ++i) sendPlayer(ids[i], "player" + std::to_string(i));
}

std::vector<uint32_t> FakeLobby::answers() {
    std::vector<uint32_t> types;
    LoungeRecord record;
    while (read(fromGame_[0], &record, sizeof record) == sizeof record)
        types.push_back(record.type);
    return types;
}

}  // namespace tessera::test
