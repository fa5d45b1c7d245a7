#pragma once
// Reading and comparing the state-hash files that TESSERA_STATE_HASH writes: one line per
// engine frame, "<run> <kind> <frame> <total> <component>=<hash> ...", hashes in hex.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessera::test {

struct StateHashRecord {
    uint32_t run = 0;
    uint32_t kind = 0;
    uint32_t frame = 0;
    uint64_t total = 0;
    std::vector<std::pair<std::string, uint64_t>> components;
};

// The records of the file in order; nullopt when it cannot be read or a line is malformed.
std::optional<std::vector<StateHashRecord>> readStateHashFile(const std::string& path);
std::optional<StateHashRecord> parseStateHashLine(const std::string& line);

// Empty when the two streams agree; otherwise where they first part: "run 0 frame 12: component
// players differs (…)", or which stream ends early.
std::string compareStateHashes(const std::vector<StateHashRecord>& expected,
                               const std::vector<StateHashRecord>& actual);

}  // namespace tessera::test
