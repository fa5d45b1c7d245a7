#include "platform/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform::os {

namespace {

// Attempts at a lock whose file was removed between its open and its lock.
constexpr int kAttempts = 8;

// True when the open file is still the one the path names.
bool stillNamed(int file, const std::string& path) {
    struct stat opened {
    }, named{};
    return fstat(file, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

FileLock::Result FileLock::tryAcquire(const std::string& utf8Path) {
    release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int file;
        do {
            file = open(utf8Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        } while (file < 0 && errno == EINTR);
        if (file < 0) return Result::Unavailable;
        int locked;
        do {
            locked = flock(file, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const bool busy = errno == EWOULDBLOCK;
            close(file);
            return busy ? Result::HeldElsewhere : Result::Unavailable;
        }
        if (stillNamed(file, utf8Path)) {
            file_ = file;
            path_ = utf8Path;
            return Result::Acquired;
        }
        close(file);
    }
    return Result::Unavailable;
}

void FileLock::release() {
    if (file_ < 0) return;
    close(file_);  // closing the only descriptor of this open releases the lock
    file_ = -1;
    path_.clear();
}

void FileLock::releaseAndRemove() {
    if (file_ >= 0) unlink(path_.c_str());
    release();
}

}  // namespace platform::os
