#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/file/file.h"

// Reports a failed read of `bytes` bytes at `offset` of an open framework file: a message that
// names the file and the offset (the log's clue to which file is damaged), then the system's
// report of a failed operation under the tag.
void reportReadFailed(PEL_FILE* file, const char* tag, uint64_t offset, uint64_t bytes);

// The engine's file object: one open framework file, big-endian values, and no failure result
// for callers to test. Every failure is a level-0 report tagged with the operation's name (the
// engine's exit hook turns it into the fatal-error exception); should the hook return, reads
// yield 0 and the status results below say whether the operation succeeded.
class File {
public:
    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes an open file, then opens the framework path (PEL_FILE_MODE_..., PEL_FILE_...). A
    // failure is reported with the file's path on disk.
    bool create(const char16_t* path, int32_t mode, uint32_t flags);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Where the open file lies on disk, for reports (pelFileDescribe); empty when none is open.
    std::u16string describe() const;

    // Exactly n bytes under the framework's file lock; fewer is a failure.
    bool read(void* destination, size_t n);
    uint64_t getSize();
    // Reports, as a failed read does, that the file cannot hold `bytes` more bytes from the
    // current position (a count read from it promises more than is left).
    void reportShortFile(const char* tag, uint64_t bytes);
    // Names the open file, what is wrong with its data and where reading stopped, as a message
    // before the caller's own report.
    void reportBadData(const char* tag, const char16_t* problem);
    uint32_t readU32();
    // readU32 whose failure is reported under the caller's tag (the readers built on this
    // class name themselves in their reports).
    uint32_t readU32As(const char* tag);
    int32_t readI32();
    uint64_t readU64();
    float readF32();
    // A u32 count of UTF-16 units, then the units; the destination holds capacity units, the
    // terminator included, so a count of capacity or more is a failure. Returns the count.
    size_t readString(char16_t* destination, size_t capacity);
    // readString whose failures are tagged "File::readString2", a count of capacity or more
    // reported as a text too long ("文字列が長すぎます。") rather than a failed operation.
    // Returns the count of units read, or -1 after a report (the destination then empty).
    int64_t readString2(char16_t* destination, size_t capacity);

    void writeU32(uint32_t value);
    void writeI32(int32_t value);
    void writeU64(uint64_t value);
    void writeF32(float value);
    // The units up to the terminator, after their u32 count.
    void writeString(const char16_t* text);

private:
    // The text reads: the count under "File::readU32", then the units into `count`; `tooLong`
    // is the report for a count at or above the capacity (null: reported as a failed read of
    // that many units), `tag` that of its failures. Returns whether the text was read.
    bool readText(char16_t* destination, size_t capacity, const char16_t* tooLong, const char* tag,
                  size_t& count);

    PEL_FILE* file_ = nullptr;
};
