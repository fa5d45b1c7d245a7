#include "engine/startup/run_harness.h"

#include <string>

#include "engine/system/system.h"
#include "platform/os/utf8.h"

RunHarness::RunHarness(System& system, const platform::os::RunHarnessSettings& settings)
    : system_(system),
      settings_(settings),
      framesLeft_(settings.frames),
      captureDirectory_(platform::os::utf8ToUtf16(settings.captureDirectory)) {
    if (!captureDirectory_.empty() && captureDirectory_.back() != u'/') captureDirectory_ += u'/';
    if (!settings.stateHashFile.empty())
        stateHashes_ = std::make_unique<StateHashLog>(settings.stateHashFile);
    Engine::setRunObserver(this);
}

RunHarness::~RunHarness() { Engine::setRunObserver(nullptr); }

void RunHarness::runStarting(Engine& engine) {
    ++runs_;
    engine.setOfflineSeed(settings_.seed);
    if (captureDirectory_.empty()) return;
    prefix_ = captureDirectory_ + u"run";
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
    if (framesLeft_ == 0 || --framesLeft_ > 0) return;
    engine.requestExit();
    delete system_.nextEngine();
    system_.setNextEngine(nullptr);
}
