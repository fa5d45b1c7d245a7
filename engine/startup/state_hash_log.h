#pragma once
// The state-hash file of the run harness: one line per engine frame, appended to the file as
// it is taken, so the lines before a crash survive:
//   <run> <kind> <frame> <total> <component>=<hash> ...
// run: the engine run's number in the process (from 0); kind: the engine kind's number; frame:
// the updates of that run so far (from 1); hashes as 16 lower-case hex digits.
#include <cstdint>
#include <string>

#include "engine/state_hash.h"

// The line for one frame, without the line break.
std::string stateHashLine(uint32_t run, uint32_t kind, uint32_t frame, const StateHash& hash);

class StateHashLog {
public:
    // Opens the file for appending, creating it when missing; a file that cannot be opened is
    // reported once (information level) and nothing is written.
    explicit StateHashLog(const std::string& utf8Path);
    ~StateHashLog();
    StateHashLog(const StateHashLog&) = delete;
    StateHashLog& operator=(const StateHashLog&) = delete;

    void append(const std::string& line);

private:
    int file_;
    uint64_t end_ = 0;
};
