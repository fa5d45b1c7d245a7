#include "platform/os/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/os/known_folders.h"

namespace platform::os {

namespace {

// Fills a Unix socket address; false when the path does not fit.
bool socketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the holder to raise its window, best effort: the connection itself is the request, so
// the holder finds it complete in its listening queue as soon as connect returns.
void requestRaise(const std::string& path) {
    sockaddr_un address;
    if (!socketAddress(path, &address)) return;
    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0) return;
    connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(peer);
}

// Attempts at a lock whose file was removed, or whose holder let go, between two steps.
constexpr int kAttempts = 8;

// The lock files that objects of this process hold, each with the process that took it: a
// forked child's copy of the table names its parent's locks, which the child does not hold.
std::mutex& heldLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::map<std::string, pid_t>& heldFiles() {
    static std::map<std::string, pid_t>* files = new std::map<std::string, pid_t>;
    return *files;
}

bool heldHere(const std::string& path) {
    const std::lock_guard guard(heldLock());
    const auto found = heldFiles().find(path);
    return found != heldFiles().end() && found->second == getpid();
}

struct flock wholeFile() {
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    return region;
}

// What an attempt at the lock found.
struct LockTaken {
    int file = -1;      // the locked file; -1 when not taken
    bool busy = false;  // another process holds it
    int holder = 0;     // that process as the kernel named it, or 0
};

// Opens the file, creating it when missing, and takes its record lock without waiting. A holder
// removes the file before it lets go, so a lock that lands on a removed file means nothing and
// the attempt goes again with the file the path names now.
LockTaken takeLock(const std::string& path) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int file;
        do {
            file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        } while (file < 0 && errno == EINTR);
        if (file < 0) return {};
        struct flock region = wholeFile();
        if (fcntl(file, F_SETLK, &region) == 0) {
            struct stat status {};
            if (fstat(file, &status) == 0 && status.st_nlink > 0) return {file};
            close(file);
            continue;
        }
        if (errno != EACCES && errno != EAGAIN) {
            close(file);
            return {};
        }
        region = wholeFile();
        const bool asked = fcntl(file, F_GETLK, &region) == 0;
        close(file);
        if (!asked) return {-1, true, 0};
        if (region.l_type != F_UNLCK) return {-1, true, region.l_pid > 0 ? region.l_pid : 0};
    }
    return {};
}

// Replaces the locked file's content with this process's id and a line break, for people and
// tools that look (a later start asks the kernel, not the file); the short line goes out in one
// write. Best effort: false when it did not.
bool writeProcessId(int file) {
    const std::string id = std::to_string(getpid()) + "\n";
    return ftruncate(file, 0) == 0 &&
           pwrite(file, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size());
}

}  // namespace

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    const std::string folder = temporaryFolder() + "/tessera-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Another user may have made the folder first in a shared temporary folder.
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid())
        return {};
    return folder;
}

SingleInstance::Result SingleInstance::acquire(const std::string& utf8Name) {
    release();
    holderProcess_ = 0;
    const std::string folder = runtimeFolder();
    if (folder.empty() || utf8Name.empty()) return Result::Unavailable;
    std::string name = utf8Name;
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string base = folder + "/" + name;
    const std::string lockPath = base + ".lock";
    if (heldHere(lockPath)) {
        holderProcess_ = getpid();
        requestRaise(base + ".sock");
        return Result::AlreadyRunning;
    }
    const LockTaken taken = takeLock(lockPath);
    if (taken.busy) {
        holderProcess_ = taken.holder;
        requestRaise(base + ".sock");
        return Result::AlreadyRunning;
    }
    if (taken.file < 0) return Result::Unavailable;
    lockFile_ = taken.file;
    lockPath_ = lockPath;
    {
        const std::lock_guard guard(heldLock());
        heldFiles()[lockPath] = getpid();
    }
    writeProcessId(lockFile_);
    // The lock makes this process the socket's only owner: a socket file left by a holder
    // that crashed is replaced. Without a socket the lock still holds; raising is optional.
    sockaddr_un address;
    if (!socketAddress(base + ".sock", &address)) return Result::First;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) return Result::First;
    unlink(address.sun_path);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0) {
        close(listener);
        return Result::First;
    }
    listener_ = listener;
    socketPath_ = address.sun_path;
    return Result::First;
}

void SingleInstance::release() {
    if (listener_ >= 0) {
        close(listener_);
        unlink(socketPath_.c_str());
        listener_ = -1;
        socketPath_.clear();
    }
    if (lockFile_ < 0) return;
    // Removed while the lock still guards it: a start that opened it meanwhile finds it gone.
    unlink(lockPath_.c_str());
    close(lockFile_);
    lockFile_ = -1;
    {
        const std::lock_guard guard(heldLock());
        heldFiles().erase(lockPath_);
    }
    lockPath_.clear();
}

bool SingleInstance::takeRaiseRequests() {
    if (listener_ < 0) return false;
    bool raise = false;
    for (;;) {
        const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR) continue;
            return raise;
        }
        raise = true;
        close(peer);
    }
}

}  // namespace platform::os
