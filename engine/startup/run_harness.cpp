/*
 * Drives test and CI runs as the engines' run observer. When each run starts it sets the engine's
 * seed, pacer and capture prefix; after each update it logs a state hash; after each frame it may
 * skip a draw and counts down to a forced exit. runs_ counts from 1, so the run number in file
 * names and hash lines is runs_ - 1.
 */
#include "engine/startup/run_harness.h"

#include <string>

#include "engine/system/system.h"
#include "platform/os/utf8.h"

RunHarness::RunHarness(System& system, const platform::os::RunHarnessSettings& settings)
    : system_(system),
      settings_(settings),
      framesLeft_(settings.frames),
      captureDirectory_(platform::os::utf8ToUtf16(settings.captureDirectory)) {
    // A trailing slash is added so the prefix joins as a path: "out" becomes "out/".
    if (!captureDirectory_.empty() && captureDirectory_.back() != u'/') captureDirectory_ += u'/';
    if (!settings.stateHashFile.empty())
        stateHashes_ = std::make_unique<StateHashLog>(settings.stateHashFile);
    if (settings.syncTestSeed) syncTest_.emplace(*settings.syncTestSeed);
    Engine::setRunObserver(this);
}

RunHarness::~RunHarness() { Engine::setRunObserver(nullptr); }

void RunHarness::runStarting(Engine& engine) {
    ++runs_;
    engine.setOfflineSeed(settings_.seed);
    if (settings_.unpaced) engine.setPacer(&unpacedPacer_);
    if (syncTest_) padHeap();
    if (captureDirectory_.empty()) return;
    prefix_ = captureDirectory_ + u"run";
    // For the second run (runs_ 2) with the directory "cap/", the prefix becomes "cap/run1-".
    for (char c : std::to_string(runs_ - 1)) prefix_ += static_cast<char16_t>(c);
    prefix_ += u'-';
    engine.setCapture(prefix_.c_str(), settings_.captureSpan);
}

void RunHarness::frameUpdated(Engine& engine) {
    if (!stateHashes_) return;
    stateHashes_->append(stateHashLine(runs_ - 1, static_cast<uint32_t>(engine.kind()),
                                       engine.frameCount(), engine.stateHash()));
}

void RunHarness::frameEnded(Engine& engine) {
    // A draw is skipped when the generator's next value is divisible by 3.
    if (syncTest_ && (*syncTest_)() % 3 == 0) engine.skipNextDraw();
    // With frames 0 the countdown never runs. With frames 2, the first call leaves 1 and returns,
    // and the second reaches 0 and ends the run.
    if (framesLeft_ == 0 || --framesLeft_ > 0) return;
    engine.requestExit();
    // Dropping the queued engine keeps the main loop from starting another run after this one
    // exits.
    delete system_.nextEngine();
    system_.setNextEngine(nullptr);
}

void RunHarness::padHeap() {
    // Up to 256 blocks of 1 byte to 4 KiB: small blocks move the allocator's small-object bins,
    // the larger ones the pages that follow.
    heapPadding_.clear();
    const uint32_t blocks = (*syncTest_)() % 256 + 1;
    for (uint32_t i = 0; i < blocks; ++i)
        heapPadding_.push_back(std::make_unique<char[]>((*syncTest_)() % 4096 + 1));
}
