#include "platform/d3d9/pipeline/tile_workers.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>

#include "platform/os/float_mode.h"
#include "platform/os/processor_count.h"

namespace platform::d3d9 {
namespace {

// How long a thread polls for the next run, or the caller for the end of one, before it sleeps.
constexpr std::chrono::microseconds kPollFor{50};

// Polls `ready` until it holds (true) or kPollFor has passed (false).
template <class Ready>
bool pollUntil(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + kPollFor;
    for (unsigned i = 1;; ++i) {
        if (ready()) return true;
        _mm_pause();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

}  // namespace

TileWorkers::TileWorkers(unsigned threads) {
    if (threads == 0) threads = platform::os::processorCount();
    for (unsigned i = 1; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->owner = this;
        worker->index = i;
        // A thread the system refuses just leaves fewer workers.
        if (!worker->thread.start(&TileWorkers::workerMain, worker.get())) break;
        workers_.push_back(std::move(worker));
    }
    ranOn_.assign(this->threads(), 0);
    shares_ = std::vector<Share>(this->threads());
}

TileWorkers::~TileWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (auto& worker : workers_) worker->thread.join();
}

uint32_t TileWorkers::workerMain(void* argument) {
    auto* worker = static_cast<Worker*>(argument);
    TileWorkers& owner = *worker->owner;
    std::uint64_t seen = 0;  // the last run this thread stepped into
    const auto called = [&] { return owner.stopping_ || owner.state_ >> 1 != seen; };
    for (;;) {
        if (!pollUntil(called)) {
            std::unique_lock<std::mutex> lock(owner.mutex_);
            ++owner.sleepingWorkers_;
            owner.started_.wait(lock, called);
            --owner.sleepingWorkers_;
        }
        if (owner.stopping_) return 0;
        if (owner.enterRun(seen)) {
            // The caller's floating-point mode, so that a tile draws the same on any thread.
            platform::os::setFloatMode(owner.floatMode_);
            owner.runShare(worker->index);
        }
        owner.leaveRun();
    }
}

// The counters and the state are sequentially consistent: a worker counts itself inside before
// it reads the state, and the caller closes the state before it reads the count, so either the
// caller waits for the worker or the worker finds the run closed. Likewise a thread counts
// itself among the sleepers before it checks what it waits for, and the thread that changes
// that checks for sleepers after the change.
bool TileWorkers::enterRun(std::uint64_t& seen) {
    ++inside_;
    const std::uint64_t state = state_;
    seen = state >> 1;
    if (!(state & 1)) return false;
    ++joined_;
    return true;
}

void TileWorkers::leaveRun() {
    --inside_;
    wake(sleepingCaller_, finished_);
}

void TileWorkers::wake(const std::atomic<unsigned>& sleepers, std::condition_variable& wakeup) {
    if (sleepers == 0) return;
    // A sleeper holds the lock from counting itself until it waits, so once the lock is ours it
    // either waits already or will see the change.
    { std::lock_guard<std::mutex> lock(mutex_); }
    wakeup.notify_all();
}

namespace {

// Takes the front tile (for the share's owner) or the back one (for any other thread) of the
// unclaimed tiles of a share; false when none are left. Claiming needs no ordering beyond the
// range's own: a run ends when the caller has seen every worker step out of it, which
// publishes the pixels they drew.
bool claimTile(std::atomic<uint64_t>& unclaimed, bool front, unsigned& tile) {
    uint64_t range = unclaimed.load(std::memory_order_relaxed);
    for (;;) {
        const auto first = static_cast<uint32_t>(range), end = static_cast<uint32_t>(range >> 32);
        if (first >= end) return false;
        const uint64_t rest = front ? range + 1 : range - (uint64_t{1} << 32);
        if (unclaimed.compare_exchange_weak(range, rest, std::memory_order_relaxed)) {
            tile = front ? first : end - 1;
            return true;
        }
    }
}

}  // namespace

unsigned TileWorkers::firstTileOf(unsigned index) const {
    return static_cast<unsigned>(uint64_t{tileCount_} * index / threads());
}

void TileWorkers::runShare(unsigned index) {
    const unsigned first = firstTileOf(index);
    bool ran = false;
    if (ownersBegin_ && first < firstTileOf(index + 1)) {
        (*work_)(first);
        ran = true;
    }
    unsigned tile;
    while (claimTile(shares_[index].unclaimed, true, tile)) {
        (*work_)(tile);
        ran = true;
    }
    for (unsigned other = 1; other < threads(); ++other) {
        std::atomic<uint64_t>& unclaimed = shares_[(index + other) % threads()].unclaimed;
        while (claimTile(unclaimed, false, tile)) {
            (*work_)(tile);
            ran = true;
        }
    }
    ranOn_[index] = ran ? platform::os::currentThreadId() : 0;
}

unsigned TileWorkers::threadsUsedLastRun() const {
    unsigned used = 0;
    for (std::size_t i = 0; i < ranOn_.size(); ++i) {
        if (ranOn_[i] == 0) continue;
        bool seenBefore = false;
        for (std::size_t j = 0; j < i; ++j) seenBefore = seenBefore || ranOn_[j] == ranOn_[i];
        if (!seenBefore) ++used;
    }
    return used;
}

void TileWorkers::run(unsigned tileCount, const std::function<void(unsigned tile)>& work) {
    runShares(tileCount, work, true);
}

void TileWorkers::runAny(unsigned itemCount, const std::function<void(unsigned item)>& work) {
    runShares(itemCount, work, false);
}

void TileWorkers::runShares(unsigned count, const std::function<void(unsigned)>& work,
                            bool ownersBegin) {
    if (workers_.empty() || count <= 1) {
        std::fill(ranOn_.begin(), ranOn_.end(), 0);
        if (count > 0) ranOn_[0] = platform::os::currentThreadId();
        for (unsigned tile = 0; tile < count; ++tile) work(tile);
        return;
    }
    // Every worker that joined the last run has left it, so the run's fields are the caller's
    // until it opens.
    tileCount_ = count;
    ownersBegin_ = ownersBegin;
    // With owners beginning, each share's first tile is its owner's alone, so it is not among
    // those to claim.
    for (unsigned i = 0; i < threads(); ++i) {
        const unsigned begin = firstTileOf(i), end = firstTileOf(i + 1);
        const unsigned claimable = ownersBegin ? std::min(begin + 1, end) : begin;
        shares_[i].unclaimed.store(uint64_t{end} << 32 | claimable, std::memory_order_relaxed);
    }
    std::fill(ranOn_.begin(), ranOn_.end(), 0);
    work_ = &work;
    floatMode_ = platform::os::floatMode();
    joined_ = 0;
    const std::uint64_t run = (state_ >> 1) + 1;
    state_ = run << 1 | 1;
    wake(sleepingWorkers_, started_);
    runShare(0);
    // Every item is claimed now; where owners begin, the run waits for every worker to take
    // its first tile, otherwise a worker not yet awake stays out.
    if (!ownersBegin) state_ = run << 1;
    const auto finished = [&] { return runFinished(); };
    if (!pollUntil(finished)) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepingCaller_;
        finished_.wait(lock, finished);
        --sleepingCaller_;
    }
    state_ = run << 1;
    work_ = nullptr;
}

bool TileWorkers::runFinished() const {
    // The joins first: a worker counts itself inside before it joins, so once every worker
    // has joined, the count inside can only fall.
    return (!ownersBegin_ || joined_ == workers_.size()) && inside_ == 0;
}

}  // namespace platform::d3d9
