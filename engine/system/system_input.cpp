/*
 * Reads the keyboard and the pads into a table of button values, one row per player slot, and
 * hands rows of it to virtual controllers. init opens the devices. Each update clears the table,
 * then either copies the devices into it or polls them and lets task_ fill it through its natives.
 * It then copies row 0 into the mutex-guarded shared row for a reader on another thread. release,
 * also run by the destructor and at the start of init, drops the script before closing the
 * devices.
 */
#include "engine/system/system_input.h"

#include <algorithm>
#include <cstring>

#include "engine/script/script_vm.h"

SystemInput::~SystemInput() { release(); }

void SystemInput::init(ScriptVM* vm, const PEL_INPUT_SETTINGS* settings, void* window,
                       bool allPads) {
    // Running release first keeps a second init from leaving the earlier devices open or the
    // earlier script alive.
    release();
    vm_ = vm;
    std::memset(values_, 0, sizeof(values_));
    keyboard_ = pelInputCreateKeyboard(settings, window);
    // Without allPads only slot 0 is opened; pads_[1..3] stay null after release, so
    // makeControllerInterface refuses those rows.
    const uint32_t padCount = allPads ? kInputPads : 1;
    for (uint32_t slot = 0; slot < padCount; ++slot)
        pads_[slot] = pelInputCreatePad(window, settings, slot);
}

void SystemInput::update() {
    // Cleared every frame, so a missing device or a script that writes nothing leaves zeros, not
    // the previous frame's values.
    std::memset(values_, 0, sizeof(values_));
    // With a script the devices are only polled here; the script decides which values reach which
    // row.
    if (task_) {
        for (PEL_INPUT_DEVICE* pad : pads_)
            if (pad) pelInputPoll(pad);
        if (keyboard_) pelInputPoll(keyboard_);
        task_->update();
        publishRow();
        return;
    }
    for (uint32_t slot = 0; slot < kInputPads; ++slot) {
        PEL_INPUT_DEVICE* pad = pads_[slot];
        if (!pad) continue;
        pelInputPoll(pad);
        // The clamp keeps a device with more buttons than a row holds from writing past the row.
        const uint32_t count = std::min(pad->buttonCount, kControllerButtons);
        for (uint32_t i = 0; i < count; ++i) values_[slot][i] = pelInputGetValue(pad, i);
    }
    if (keyboard_) {
        pelInputPoll(keyboard_);
        const uint32_t count = std::min(keyboard_->buttonCount, kControllerButtons);
        for (uint32_t i = 0; i < count; ++i)
            values_[0][i] = std::max(values_[0][i], pelInputGetValue(keyboard_, i));
    }
    publishRow();
}

void SystemInput::publishRow() {
    std::lock_guard guard(shared_.lock);
    // The copy is made under the lock that sharedRefresh also takes, so the reader never gets half
    // a row.
    std::memcpy(shared_.published, values_[0], sizeof shared_.published);
}

void SystemInput::dropScript() {
    arguments_.release();
    delete task_;
    task_ = nullptr;
}

void SystemInput::release() {
    dropScript();
    for (PEL_INPUT_DEVICE*& pad : pads_) {
        if (pad) pelInputDestroy(pad);
        pad = nullptr;
    }
    if (keyboard_) pelInputDestroy(keyboard_);
    keyboard_ = nullptr;
}

namespace {

// The row needs no poll: update has filled it before the controllers read it.
void rowBeginFrame(void*) {}

uint32_t rowCount(void*) { return kControllerButtons; }

float rowValue(void* row, uint32_t index) {
    // An index beyond the row reads 0 instead of past the array.
    return index < kControllerButtons ? static_cast<const float*>(row)[index] : 0.0f;
}

void sharedRefresh(void* user) {
    auto* row = static_cast<SystemSharedRow*>(user);
    std::lock_guard guard(row->lock);
    // The reader's copy is refreshed under the lock; sharedValue then reads it without locking, so
    // values stay fixed between refreshes.
    std::memcpy(row->copy, row->published, sizeof row->copy);
}

float sharedValue(void* user, uint32_t index) {
    return index < kControllerButtons ? static_cast<SystemSharedRow*>(user)->copy[index] : 0.0f;
}

}  // namespace

bool SystemInput::makeControllerInterface(uint32_t slot, PEL_CONTROLLER_SOURCE* source) {
    // Row 0 is always offered because the keyboard alone can drive it; rows 1 to 3 need their pad.
    if (slot >= kInputPlayers || (slot > 0 && !pads_[slot])) return false;
    *source = PEL_CONTROLLER_SOURCE{values_[slot], rowBeginFrame, rowCount, nullptr, rowValue};
    return true;
}

void SystemInput::makeSharedSource(PEL_CONTROLLER_SOURCE* source) {
    *source = PEL_CONTROLLER_SOURCE{&shared_, sharedRefresh, rowCount, nullptr, sharedValue};
}

PEL_INPUT_DEVICE* SystemInput::device(int32_t number) const {
    if (number == 0) return keyboard_;
    // Numbers are shifted by one for the pads: number 4 gives pads_[3].
    if (number >= 1 && number <= static_cast<int32_t>(kInputPads)) return pads_[number - 1];
    return nullptr;
}
