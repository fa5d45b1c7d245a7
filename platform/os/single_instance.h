#pragma once
#include <string>

namespace platform::os {

// One running program per name: the first start holds an exclusive record lock (fcntl) on
// "<name>.lock" in the per-user runtime folder, writes its process id into it, and listens on
// the Unix socket "<name>.sock" beside it, through which a later start asks it to raise its
// window (a connection is the request). Both files are removed when the name is released.
// A record lock belongs to its process: the kernel names the holder to a later start, the lock
// ends with the process, a child it forks (such as SDL's message box) never holds it, and the
// descriptor is closed on exec. Opening and closing the lock file anywhere else in the holding
// process would drop the lock, so a second acquire in that process never opens it: it finds the
// name held by this process.
class SingleInstance {
public:
    enum class Result {
        First,           // this process holds the name now
        AlreadyRunning,  // another holder has it (and was asked to raise its window)
        Unavailable,     // no lock could be taken (no usable runtime folder): run anyway
    };

    SingleInstance() = default;
    ~SingleInstance() { release(); }
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the name's lock, or asks the holder to raise its window. '/' in the name becomes
    // '_', so the files stay inside the runtime folder.
    Result acquire(const std::string& utf8Name);
    void release();
    bool held() const { return lockFile_ >= 0; }
    // The process that held the lock when the last acquire answered AlreadyRunning, as the
    // kernel named it (this process for a holder in it); 0 when it could not tell (the holder
    // let go meanwhile, or runs in another process id namespace).
    int holderProcess() const { return holderProcess_; }

    // Accepts every pending request without waiting; true when at least one asked for the
    // window to be raised.
    bool takeRaiseRequests();

private:
    int lockFile_ = -1;
    std::string lockPath_;
    int listener_ = -1;
    std::string socketPath_;
    int holderProcess_ = 0;
};

// $XDG_RUNTIME_DIR when it names an absolute path, else "tessera-<uid>" in the temporary
// folder (created with mode 0700, and refused unless it is a folder the user owns).
std::string runtimeFolder();

}  // namespace platform::os
