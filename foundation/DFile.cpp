/*
 * Implements DFile over an OS file handle or a DDataOverride stream, both shared by reference
 * count among views. Each view keeps its own position_, base_ and limit_. Every public operation
 * takes the shared DSection through Locked. Because views share one OS file position, SeekLocked
 * and MoveTo place the shared handle at base_ + position_ before each transfer. RaiseError, which
 * throws when the throw flag is set, runs only after the locked block ends.
 */
#include "foundation/DFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/DExceptFile.h"

namespace mirel {
namespace {

namespace os = platform::os;

// Holds a file's shared lock for a scope (nothing when the file is not open).
class Locked {
public:
    explicit Locked(const rcptr<DSection>& lock) : lock_(lock) {
        // A closed file has a null lock, so Locked does nothing; holding its own rcptr keeps the
        // section alive until Leave.
        if (lock_) lock_->Enter();
    }
    ~Locked() {
        if (lock_) lock_->Leave();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    rcptr<DSection> lock_;
};

void CopyPath(char (&target)[DFile::PathCapacity], const char* source) {
    // The copy is cut at PathCapacity - 1 bytes to leave room for the terminator; a null source
    // records an empty path.
    const size_t length = source ? strnlen(source, DFile::PathCapacity - 1) : 0;
    if (length > 0) std::memcpy(target, source, length);
    target[length] = '\0';
}

constexpr bool FitsPosition(int64_t value) { return value >= 0 && value <= INT32_MAX; }

}  // namespace

DFile::Handle::~Handle() {
    if (file != os::kInvalidFileHandle) os::closeFile(file);
}

DFile::~DFile() { Close(); }

bool DFile::Open(const char* path, uint32_t flags) {
    if (IsOpen()) return false;
    uint32_t access = 0;
    if (flags & OpenRead) access |= os::kGenericRead;
    if (flags & OpenWrite) access |= os::kGenericWrite;
    os::Disposition disposition = os::Disposition::OpenExisting;
    if ((flags & OpenCreate) && (flags & OpenNew)) {
        disposition = os::Disposition::CreateAlways;
    } else if (flags & OpenCreate) {
        disposition = os::Disposition::OpenAlways;
    } else if (flags & OpenNew) {
        disposition = os::Disposition::CreateNew;
    }
    const os::FileHandle file = os::createFile(path ? path : "", access, disposition);
    if (file == os::kInvalidFileHandle) {
        // A failed open clears the flag and returns false without RaiseError, so Open never
        // throws.
        throw_ = false;
        return false;
    }
    handle_.Create();
    handle_->file = file;
    position_ = 0;
    base_ = 0;
    // A limit of -1 means the view is unlimited.
    limit_ = -1;
    CopyPath(path_, path);
    // Each opened file gets a fresh lock; OpenView hands the same lock to every view made from it.
    lock_.Create();
    return true;
}

bool DFile::AttachStream(const char* name, const rcptr<DDataOverride>& stream) {
    if (IsOpen() || !stream) return false;
    position_ = 0;
    base_ = 0;
    limit_ = -1;
    CopyPath(path_, name ? name : "(override)");
    stream_ = stream;
    lock_.Create();
    return true;
}

bool DFile::OpenView(int32_t offset, int32_t length, DFile& source) {
    if (IsOpen() || !source.IsOpen() || &source == this) return false;
    Locked locked(source.lock_);
    if (offset < 0) offset = source.position_;
    int32_t limit = length < 0 ? -1 : length;
    if (source.limit_ >= 0) {
        // A view never reaches past its source's window, even when it starts beyond it.
        const int32_t remaining = std::max(source.limit_ - offset, 0);
        limit = limit < 0 ? remaining : std::min(limit, remaining);
    }
    // The base is absolute in the underlying data: source base 1000 plus offset 80 gives 1080. It
    // must fit in an int32.
    const int64_t base = int64_t{source.base_} + offset;
    if (!FitsPosition(base)) return false;
    position_ = 0;
    limit_ = limit;
    base_ = static_cast<int32_t>(base);
    // Sharing the handle, stream and lock ties the view to the same data; the OS file closes only
    // when its last Handle owner lets go.
    handle_ = source.handle_;
    stream_ = source.stream_;
    lock_ = source.lock_;
    throw_ = source.throw_;
    std::memcpy(path_, source.path_, sizeof path_);
    return true;
}

void DFile::Assign(DFile& source) {
    if (&source == this) return;
    Close();
    // If the source is not open, OpenView returns false and this object stays closed.
    OpenView(0, -1, source);
}

bool DFile::Close() {
    if (!IsOpen()) return false;
    throw_ = false;
    handle_.Reset();
    stream_.Reset();
    lock_.Reset();
    return true;
}

template <class StreamTransfer, class FileTransfer>
int32_t DFile::Transfer(uint32_t count, StreamTransfer onStream, FileTransfer onFile) {
    int32_t result = -1;
    {
        Locked locked(lock_);
        // Counts above INT32_MAX are clamped so the result always fits an int32.
        int32_t n = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
        // At or past the limit the transfer is skipped and result stays -1. This is why a read at
        // the end of a limited view fails.
        const bool pastLimit = limit_ >= 0 && position_ >= limit_;
        // Example: limit 100, position 90, count 50 gives n = 10.
        if (limit_ >= 0 && !pastLimit) n = std::min(n, limit_ - position_);
        // The zero-distance seek places the shared handle at this view's position, which another
        // view may have moved.
        if (IsOpen() && !pastLimit && SeekLocked(0, DDataOverride::SeekCurrent)) {
            // Nothing to move: the buffer may be null (an empty vector's data), which neither
            // a stream's copy nor the system call is handed.
            if (n == 0) {
                result = 0;
            } else if (stream_) {
                result = onStream(*stream_, n);
            } else {
                uint32_t done = 0;
                if (onFile(handle_->file, static_cast<uint32_t>(n), done))
                    result = static_cast<int32_t>(done);
            }
            // The position advances only by bytes actually moved.
            if (result > 0) position_ += result;
        }
    }
    // RaiseError is called outside the locked block because GetThrow takes the lock again.
    if (result < 0) RaiseError();
    return result;
}

int32_t DFile::Read(void* buffer, uint32_t count) {
    return Transfer(
        count, [&](DDataOverride& stream, int32_t n) { return stream.Read(buffer, n); },
        [&](os::FileHandle file, uint32_t n, uint32_t& done) {
            return os::readFile(file, buffer, n, done);
        });
}

int32_t DFile::Write(const void* bytes, uint32_t count) {
    return Transfer(
        count, [&](DDataOverride& stream, int32_t n) { return stream.Write(bytes, n); },
        [&](os::FileHandle file, uint32_t n, uint32_t& done) {
            return os::writeFile(file, bytes, n, done);
        });
}

bool DFile::Seek(int32_t offset, int32_t whence) {
    bool ok;
    {
        Locked locked(lock_);
        ok = IsOpen() && SeekLocked(offset, whence);
    }
    if (!ok) RaiseError();
    return ok;
}

// Places the shared file or stream at base + absolute view position.
bool DFile::MoveTo(int64_t absolute) {
    // Negative or oversized targets fail before the handle is touched.
    if (!FitsPosition(absolute)) return false;
    const auto target = static_cast<int32_t>(absolute);
    if (stream_) return stream_->Seek(target, DDataOverride::SeekBegin);
    // setFilePointer returns the new position; success means it landed exactly on the target.
    return os::setFilePointer(handle_->file, target, os::SeekOrigin::Begin) ==
           static_cast<uint32_t>(target);
}

// After a failed seek: the shared file or stream agrees with the position again.
void DFile::Resynchronise() { MoveTo(int64_t{base_} + position_); }

// The size of the whole underlying file or stream, -1 when unknown.
int64_t DFile::DataSize() {
    if (stream_) return stream_->Size();
    const uint32_t size = os::getFileSize(handle_->file);
    return size == os::kInvalidFileSize ? -1 : int64_t{size};
}

bool DFile::SeekLocked(int32_t d, int32_t whence) {
    const bool limited = limit_ >= 0;
    // fail clamps position_ to the nearest bound, moves the shared data there and reports failure:
    // SeekBegin 150 with limit 100 leaves position 100 and returns false.
    const auto fail = [this](int64_t position) {
        position_ = static_cast<int32_t>(position);
        Resynchronise();
        return false;
    };
    switch (whence) {
    case DDataOverride::SeekBegin:
        if (d < 0) return fail(0);
        if (limited && d > limit_) return fail(limit_);
        // When MoveTo fails, position_ keeps its old value.
        if (!MoveTo(int64_t{base_} + d)) return false;
        position_ = d;
        return true;
    case DDataOverride::SeekCurrent: {
        const int64_t target = int64_t{position_} + d;
        // Example: position 90, d 20, limit 100 fails with position 100.
        if (d >= 0 && limited && target > limit_) return fail(limit_);
        if (d < 0 && target < 0) return fail(0);
        if (!MoveTo(int64_t{base_} + target)) return false;
        position_ = static_cast<int32_t>(target);
        return true;
    }
    case DDataOverride::SeekEnd: {
        if (d > 0) {
            // A positive end offset always fails but leaves the position at the end: the limit, or
            // the data size minus base, never below 0.
            const int64_t end = limited ? limit_ : std::max<int64_t>(DataSize() - base_, 0);
            return fail(std::min<int64_t>(end, INT32_MAX));
        }
        int64_t absolute;
        if (limited) {
            // Example: limit 100, d -150 fails at 0; d -30 lands at base + 70.
            if (int64_t{limit_} < -int64_t{d}) return fail(0);
            if (!MoveTo(int64_t{base_} + limit_ + d)) return false;
            absolute = int64_t{base_} + limit_ + d;
        } else if (stream_) {
            if (!stream_->Seek(d, DDataOverride::SeekEnd)) return false;
            absolute = stream_->Tell();
        } else {
            const uint32_t moved = os::setFilePointer(handle_->file, d, os::SeekOrigin::End);
            if (moved == os::kInvalidSetFilePointer) return false;
            absolute = moved;
        }
        // An end-relative seek on an unlimited view must not land before the view's start.
        if (absolute < base_) return fail(0);
        position_ = static_cast<int32_t>(absolute - base_);
        return true;
    }
    default:
        // An unknown origin fails without moving anything.
        return false;
    }
}

int32_t DFile::Tell() {
    int32_t position;
    {
        Locked locked(lock_);
        // A closed file reports -1, which raises the error.
        position = IsOpen() ? position_ : -1;
    }
    if (position < 0) RaiseError();
    return position;
}

int32_t DFile::Size() {
    int64_t size = -1;
    {
        Locked locked(lock_);
        if (limit_ >= 0 && IsOpen()) {
            // A limited view's size is its limit, whatever the data holds. An unlimited one is the
            // whole size minus base: 5000 bytes with base 1080 gives 3920.
            size = limit_;
        } else if (IsOpen()) {
            const int64_t whole = DataSize();
            size = whole < 0 ? -1 : whole - base_;
        }
    }
    // Sizes beyond an int32 are reported as failures.
    if (size < 0 || size > INT32_MAX) {
        RaiseError();
        return -1;
    }
    return static_cast<int32_t>(size);
}

bool DFile::Flush() {
    bool ok = false;
    {
        Locked locked(lock_);
        // With neither a stream nor a handle, ok stays false and the error is raised.
        if (stream_) {
            ok = stream_->Flush();
        } else if (handle_) {
            ok = os::flushFileBuffers(handle_->file);
        }
    }
    if (!ok) RaiseError();
    return ok;
}

bool DFile::SetThrow(bool flag) {
    Locked locked(lock_);
    // The previous flag is returned so a caller can restore it.
    const bool old = throw_;
    throw_ = flag;
    return old;
}

bool DFile::GetThrow() {
    Locked locked(lock_);
    return throw_;
}

void DFile::SetPath(const char* path) { CopyPath(path_, path); }

std::string DFile::Describe() const {
    // A non-empty stream description takes precedence over the quoted path.
    std::string described = stream_ ? stream_->Describe() : std::string();
    if (!described.empty()) return described;
    // Appended piece by piece: g++ 12 misjudges `"\"" + std::string` as an overlapping copy.
    described.push_back('"');
    described.append(path_);
    described.push_back('"');
    return described;
}

void DFile::RaiseError() {
    if (GetThrow()) throw DExceptFile();
}

}  // namespace mirel
