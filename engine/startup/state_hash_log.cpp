/*
 * Writes the run harness's state hashes as text lines. stateHashLine formats one frame.
 * StateHashLog holds a file handle and the offset of the file's end, and writes each line at that
 * offset, so lines follow the file's earlier contents in call order.
 */
#include "engine/startup/state_hash_log.h"

#include "framework/core/report.h"
#include "platform/os/large_file.h"
#include "platform/os/utf8.h"

namespace {

void appendHex(std::string& line, uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Emits sixteen hex digits from the highest nibble down, zero-padded, so 255 becomes
    // 00000000000000ff.
    for (int shift = 60; shift >= 0; shift -= 4) line += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string stateHashLine(uint32_t run, uint32_t kind, uint32_t frame, const StateHash& hash) {
    std::string line =
        std::to_string(run) + ' ' + std::to_string(kind) + ' ' + std::to_string(frame) + ' ';
    appendHex(line, hash.total());
    for (const StateHash::Component& component : hash.components()) {
        line += ' ';
        line += component.name;
        line += '=';
        appendHex(line, component.hash);
    }
    return line;
}

StateHashLog::StateHashLog(const std::string& utf8Path) {
    using namespace platform::os;
    file_ = largeFileOpenWrite(utf8Path, false);
    if (file_ == kInvalidLargeFile) file_ = largeFileOpenWrite(utf8Path, true);
    // Without a known size there is no offset to append at, so the file is dropped and every later
    // append does nothing.
    if (file_ == kInvalidLargeFile || !largeFileSize(file_, &end_)) {
        pelReport(PEL_REPORT_INFORMATION, u"[RunHarness] cannot write the state hash file %ls",
                  platform::os::utf8ToUtf16(utf8Path).c_str());
        if (file_ != kInvalidLargeFile) largeFileClose(file_);
        file_ = kInvalidLargeFile;
    }
}

StateHashLog::~StateHashLog() {
    if (file_ != platform::os::kInvalidLargeFile) platform::os::largeFileClose(file_);
}

void StateHashLog::append(const std::string& line) {
    if (file_ == platform::os::kInvalidLargeFile) return;
    const std::string text = line + '\n';
    const int64_t written = platform::os::largeFileWriteAt(file_, end_, text.data(), text.size());
    // Only a positive write advances the offset; after a failed write, the next line goes to the
    // same place.
    if (written > 0) end_ += static_cast<uint64_t>(written);
}
