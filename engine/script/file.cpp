/*
 * Wraps one framework file handle with reads and writes that report every failure under an
 * operation tag instead of returning an error code to test. Each read first records the current
 * position, so a failed read's report names the offset where it began and how many bytes it
 * wanted. After a failure, reads give 0 and text reads an empty string. Text is a u32 count of
 * UTF-16 units followed by the units, and readText serves both string readers. create must succeed
 * before any read or write.
 */
#include "engine/script/file.h"

#include <bit>
#include <cstring>

#include "framework/core/format.h"
#include "framework/core/report.h"
#include "framework/core/wide_string.h"

namespace {

constexpr const char16_t* kOperationFailed = u"Error: [%s] ファイル操作でエラーが発生しました。";

// Reports a failed operation; always false so that callers can return it.
bool fail(const char* tag) {
    pelReport(PEL_REPORT_ERROR, kOperationFailed, tag);
    return false;
}

// Reports a failed read of an open file, naming it first; always false.
bool failRead(PEL_FILE* file, const char* tag, uint64_t offset, uint64_t bytes) {
    reportReadFailed(file, tag, offset, bytes);
    return false;
}

// Where the next read of the open file starts.
uint64_t positionOf(PEL_FILE* file) {
    uint64_t position = 0;
    pelFileGetPosition(&position, file);
    return position;
}

}  // namespace

void reportReadFailed(PEL_FILE* file, const char* tag, uint64_t offset, uint64_t bytes) {
    pelFileReportDamage(tag, pelFileDescribe(file), pelFileReadFailure(bytes, offset), file);
    pelReport(PEL_REPORT_ERROR, kOperationFailed, tag);
}

bool File::create(const char16_t* path, int32_t mode, uint32_t flags) {
    // Any file already open is closed first, so a failed create leaves none open.
    close();
    file_ = pelFileOpen(mode, path, flags);
    if (file_) return true;
    pelFileReportOpenFailed(path);
    return false;
}

std::u16string File::describe() const { return file_ ? pelFileDescribe(file_) : u""; }

void File::close() {
    if (!file_) return;
    pelFileClose(file_);
    file_ = nullptr;
}

bool File::read(void* destination, size_t n) {
    if (!file_) return fail("File::read");
    size_t got = 0;
    // The position is taken under the same lock as the read, so the reported offset is where this
    // read started.
    pelFileLock();
    const uint64_t offset = positionOf(file_);
    const PEL_STATUS status = pelFileReadRaw(n, file_, &got, destination);
    pelFileUnlock();
    // A short read counts as a failure, not a partial success.
    if (status < 0 || got != n) return failRead(file_, "File::read", offset, n);
    return true;
}

void File::reportShortFile(const char* tag, uint64_t bytes) {
    if (!file_) {
        fail(tag);
        return;
    }
    reportReadFailed(file_, tag, positionOf(file_), bytes);
}

void File::reportBadData(const char* tag, const char16_t* problem) {
    // With no open file nothing is reported here, unlike reportShortFile, which still reports the
    // tag.
    if (!file_) return;
    char16_t stopped[kPelReportMaxText];
    pelSprintf(stopped, kPelReportMaxText, u"%ls at offset %llu", problem,
               static_cast<unsigned long long>(positionOf(file_)));
    pelFileReportDamage(tag, pelFileDescribe(file_), stopped, file_);
}

uint64_t File::getSize() {
    uint64_t size = 0;
    if (!file_ || pelFileGetSize(&size, file_) < 0) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] ファイルサイズを取得できません。",
                  "File::getSize");
        // This 0 cannot be told from an empty file; only the report shows the difference.
        return 0;
    }
    return size;
}

namespace {

// The typed reads share this: a u32 under the given tag, 0 after a failure.
uint32_t readWord(PEL_FILE* file, const char* tag) {
    uint32_t value = 0;
    if (!file) {
        fail(tag);
    } else if (const uint64_t offset = positionOf(file); pelFileReadU32(&value, file) < 0) {
        // offset was taken before the read, so the report points at the word's first byte.
        failRead(file, tag, offset, 4);
        value = 0;
    }
    return value;
}

}  // namespace

uint32_t File::readU32() { return readWord(file_, "File::readU32"); }

uint32_t File::readU32As(const char* tag) { return readWord(file_, tag); }

int32_t File::readI32() { return static_cast<int32_t>(readWord(file_, "File::readI32")); }

// The word's bits are reinterpreted, not converted; a failure's 0 becomes 0.0f.
float File::readF32() { return std::bit_cast<float>(readWord(file_, "File::readF32")); }

uint64_t File::readU64() {
    uint64_t value = 0;
    if (!file_) {
        fail("File::readU64");
    } else if (const uint64_t offset = positionOf(file_); pelFileReadU64(&value, file_) < 0) {
        failRead(file_, "File::readU64", offset, 8);
        value = 0;
    }
    return value;
}

size_t File::readString(char16_t* destination, size_t capacity) {
    size_t count = 0;
    readText(destination, capacity, nullptr, "File::readString", count);
    return count;
}

int64_t File::readString2(char16_t* destination, size_t capacity) {
    size_t count = 0;
    if (!readText(destination, capacity, u"Error: [%s] 文字列が長すぎます。", "File::readString2",
                  count))
        return -1;
    return static_cast<int64_t>(count);
}

bool File::readText(char16_t* destination, size_t capacity, const char16_t* tooLong,
                    const char* tag, size_t& count) {
    count = 0;
    // Clearing the first unit up front leaves an empty string on every failure path, as long as
    // capacity is nonzero.
    if (capacity > 0) destination[0] = 0;
    if (!file_) return fail("File::readU32");
    const uint64_t offset = positionOf(file_);
    uint32_t units = 0;
    if (pelFileReadU32(&units, file_) < 0) return failRead(file_, "File::readU32", offset, 4);
    if (units == 0) return true;
    // The terminator needs a slot: with capacity 8, counts up to 7 are read and 8 is refused.
    if (units >= capacity) {
        // Without a tooLong text, the refusal is reported as a failed read of the units at offset
        // + 4, just past the count.
        if (!tooLong) return failRead(file_, tag, offset + 4, 2 * uint64_t{units});
        pelReport(PEL_REPORT_ERROR, tooLong, tag);
        return false;
    }
    // char16_t and uint16_t have the same size, so the units land directly in the destination.
    if (pelFileReadU16Array(file_, reinterpret_cast<uint16_t*>(destination), units) < 0) {
        destination[0] = 0;
        return failRead(file_, tag, offset + 4, 2 * uint64_t{units});
    }
    destination[units] = 0;
    count = units;
    return true;
}

void File::writeU32(uint32_t value) {
    if (!file_ || pelFileWriteU32(value, file_) < 0) fail("File::writeU32");
}

void File::writeI32(int32_t value) {
    // The int is written as its two's-complement bit pattern, which readI32's cast turns back.
    if (!file_ || pelFileWriteU32(static_cast<uint32_t>(value), file_) < 0) fail("File::writeI32");
}

void File::writeU64(uint64_t value) {
    if (!file_ || pelFileWriteU64(file_, value) < 0) fail("File::writeU64");
}

void File::writeF32(float value) {
    if (!file_ || pelFileWriteF32(file_, value) < 0) fail("File::writeF32");
}

void File::writeString(const char16_t* text) {
    const size_t count = pelStrLength(text);
    // The count goes first, under the writeU32 tag; if it fails, the units are never written.
    if (!file_ || pelFileWriteU32(static_cast<uint32_t>(count), file_) < 0) {
        fail("File::writeU32");
        return;
    }
    if (pelFileWriteU16Array(count, reinterpret_cast<const uint16_t*>(text), file_) < 0) {
        fail("File::writeString");
    }
}
