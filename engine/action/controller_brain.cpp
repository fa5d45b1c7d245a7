/*
 * ControllerBrain turns the analog values a brain script writes into the held, pressed and special
 * planes. start makes the task; refresh, once per frame, runs think only while the engine's tasks
 * are enabled, lets a replay overwrite the planes, then records. think clears the values before
 * resuming the script, so a button the script does not set in a frame reads 0.
 */
#include "engine/action/controller_brain.h"

#include <algorithm>

#include "engine/action/action_engine.h"

namespace kel {

ControllerBrain::ControllerBrain(uint32_t recordingKind, Engine& engine, const char16_t* brain,
                                 int32_t brainLevel, int32_t slot)
    : Controller(recordingKind),
      engine_(&engine),
      brain_(brain),
      brainLevel_(brainLevel),
      slot_(slot) {}

ControllerBrain::~ControllerBrain() {
    task_.reset();
    slot_ = kNoSlot;
    brainLevel_ = 0;
}

void ControllerBrain::start() {
    task_.reset();
    // With the last frame forgotten, a button already at 1 on the first frame counts as both
    // pressed and special.
    previousHeld_.fill(false);
    previousAnalog_.fill(0.0f);
    task_ = std::make_unique<ScriptTask>(*engine_->vm(), engine_->context(Context::Ctrl));
    task_->runFile(brain_, u"main", engine_, this);
}

void ControllerBrain::think() {
    std::fill(std::begin(analog), std::end(analog), 0.0f);
    if (task_) task_->update();
    for (uint32_t i = 0; i < kControllerButtons; ++i) {
        // Example: 0.3 then 0.7 gives held and pressed on the second frame; 0.0 then 1.0 also sets
        // special, 0.5 then 1.0 does not.
        const bool isHeld = analog[i] >= 0.5f;
        held[i] = isHeld;
        pressed[i] = isHeld && !previousHeld_[i];
        third[i] = previousAnalog_[i] < 0.01f && analog[i] > 0.99f;
        previousHeld_[i] = isHeld;
        previousAnalog_[i] = analog[i];
    }
}

void ControllerBrain::refresh() {
    if (engine_->taskEnable()) think();
    if (replay_) {
        replay_->refresh();
        // The replay overwrites the planes after think, so previousHeld_ and previousAnalog_ still
        // follow the brain's own values.
        std::copy(std::begin(replay_->pressed), std::end(replay_->pressed), pressed);
        std::copy(std::begin(replay_->held), std::end(replay_->held), held);
        std::copy(std::begin(replay_->third), std::end(replay_->third), third);
    }
    // Recording comes after the replay copy, so it holds the planes actually used.
    record();
}

}  // namespace kel
