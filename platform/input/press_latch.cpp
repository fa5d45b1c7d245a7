/*
 * Bounds are checked before locking. Every change and every take happen under one mutex, so the
 * event thread and the reading thread never see a half-updated Presses.
 */
#include "platform/input/press_latch.h"

#include <utility>

namespace platform::input {

void PressLatch::press(size_t index) {
    if (index >= kIndices) return;
    const std::lock_guard lock(mutex_);
    presses_.down.set(index);
}

void PressLatch::leaveCentre(size_t hat, DWORD pov) {
    // Centring is never latched, so the last direction left for survives until the next take.
    if (hat >= kHats || pov == kPovCentred) return;
    const std::lock_guard lock(mutex_);
    presses_.hats[hat] = pov;
}

PressLatch::Presses PressLatch::take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(presses_, Presses{});
}

}  // namespace platform::input
