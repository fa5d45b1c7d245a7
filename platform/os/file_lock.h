#pragma once
#include <string>

namespace platform::os {

// An exclusive advisory lock (flock) on a file, held until release or destruction. Other
// processes see it; taking the lock never touches the file's content.
class FileLock {
public:
    enum class Result {
        Acquired,       // this object now holds the lock
        HeldElsewhere,  // another open of the file holds it
        Unavailable,    // the file could not be opened or created
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file, creating it when missing but never cutting it, and takes the lock
    // without waiting. A lock already held by this object is released first. The lock is taken
    // on the file the path names when it is acquired: a file that a holder removed on its way
    // out (releaseAndRemove) is never locked.
    Result tryAcquire(const std::string& utf8Path);
    void release();
    // Removes the file while the lock still guards it, then releases the lock: for lock files
    // that mean nothing once their holder is gone.
    void releaseAndRemove();
    bool held() const { return file_ >= 0; }

private:
    int file_ = -1;
    std::string path_;
};

}  // namespace platform::os
