#pragma once
// A fixed set of threads that share out the tiles of a draw. Each thread owns a contiguous
// share of the tiles (thread 0, the caller, the first) and draws it from the front, so that
// pass after pass a thread draws the same part of a target and finds what it drew last still
// in its own caches. A thread done with its share takes tiles from the back of the others',
// so a thread held up by heavy tiles leaves the rest to the others; only the first tile of a
// share is always its owner's, so every thread takes part when there are enough tiles. Which
// thread draws a tile may change from run to run; what a tile draws does not, since tiles
// share no pixels. run() returns when every tile is done. Every worker computes with the
// caller's floating-point mode of that run.
//
// Between runs a thread polls for a short while before it sleeps: a frame's draws follow each
// other within microseconds, and a thread woken from sleep starts many microseconds late, as
// does the caller woken at the end of a run. Threads join and leave a run through atomic
// counters, without the lock, so that a run's start and end cost no lock hand-over between
// threads arriving at once; the lock serves only threads that go to sleep and those that wake
// them.
//
// Work that keeps nothing in a thread's caches for the next run (shading a draw's vertices)
// goes through runAny(): there any thread takes any item, a worker that wakes after the others
// have claimed every item stays out of the run, and the caller waits only for the workers
// that joined, not for one the system has yet to schedule.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/thread.h"

namespace platform::d3d9 {

class TileWorkers {
public:
    // `threads` counts the caller; 0 means one per processor.
    explicit TileWorkers(unsigned threads);
    ~TileWorkers();
    TileWorkers(const TileWorkers&) = delete;
    TileWorkers& operator=(const TileWorkers&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls work(tile) for every tile in [0, tileCount).
    void run(unsigned tileCount, const std::function<void(unsigned tile)>& work);
    // Calls work(item) for every item in [0, itemCount), on whichever threads are at hand.
    void runAny(unsigned itemCount, const std::function<void(unsigned item)>& work);

    // Distinct threads that ran at least one tile in the last run.
    unsigned threadsUsedLastRun() const;

private:
    struct Worker {
        TileWorkers* owner;
        unsigned index;  // 1.. (0 is the caller)
        platform::os::Thread thread;
    };
    // The tiles of a share not claimed yet, [front, back), as back << 32 | front. Each on a
    // cache line of its own, as the threads claim from them all the time.
    struct alignas(64) Share {
        std::atomic<uint64_t> unclaimed{0};
    };
    static uint32_t workerMain(void* worker);
    // The first tile of share `index` of the current run; share i ends where share i + 1
    // begins.
    unsigned firstTileOf(unsigned index) const;
    void runShare(unsigned index);
    // Shares the items out and runs them; with `ownersBegin` each share's first item waits for
    // its owner, and the run for every worker.
    void runShares(unsigned count, const std::function<void(unsigned)>& work, bool ownersBegin);

    // A worker's step into the current run, which records the run in `seen`; false when the
    // run is closed. Either way the worker steps out with leaveRun().
    bool enterRun(std::uint64_t& seen);
    void leaveRun();
    // Wakes the sleepers waiting on `wakeup` when `sleepers` counts any.
    void wake(const std::atomic<unsigned>& sleepers, std::condition_variable& wakeup);

    // True when the current run is over for the caller: no worker is inside it, and where
    // owners begin, every worker joined.
    bool runFinished() const;

    std::vector<std::unique_ptr<Worker>> workers_;
    // The runs begun so far, shifted left by one, with bit 0 set while workers may join the
    // current run. Written by the caller only; the workers poll it, so it has a cache line of
    // its own.
    alignas(64) std::atomic<std::uint64_t> state_{0};
    alignas(64) std::atomic<unsigned> inside_{0};  // workers in the current run or stepping in
    std::atomic<unsigned> joined_{0};              // workers that joined the current run
    // Threads asleep on the conditions below, or about to be: whoever changes what they wait
    // for wakes them through the lock, so that none misses the change.
    std::atomic<unsigned> sleepingWorkers_{0};
    std::atomic<unsigned> sleepingCaller_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    // The current run, written by the caller before it opens the run (by then every worker
    // that joined the last run has left it) and read by the workers that join it.
    bool ownersBegin_ = true;  // each share's first tile is kept for its owner
    unsigned tileCount_ = 0;
    std::vector<Share> shares_;  // one per thread
    const std::function<void(unsigned)>* work_ = nullptr;
    uint32_t floatMode_ = 0;       // the caller's MXCSR, taken by every worker for the run
    std::vector<uint32_t> ranOn_;  // per share: the id of the thread that ran a tile of it, or 0
};

}  // namespace platform::d3d9
