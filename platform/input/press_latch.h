#pragma once
// Presses seen between two reads of a device. A key, button or hat direction pressed and let go
// again before the next read still reads as pressed in that read, once: the read takes what was
// latched and the latch starts empty again. What is held across reads reads as the device says.
// The latch is filled from the thread that pumps the device's events and taken by the thread
// that reads the device.
#include <bitset>
#include <cstddef>
#include <mutex>

#include "platform/input/dinput8_types.h"

namespace platform::input {

class PressLatch {
public:
    // Key scancodes, pad buttons and game-controller buttons all fit below this.
    static constexpr size_t kIndices = 512;
    static constexpr size_t kHats = 4;

    struct Presses {
        std::bitset<kIndices> down;
        DWORD hats[kHats] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};

        // Whether the index was pressed since the last read.
        bool pressed(size_t index) const { return index < kIndices && down[index]; }
        // Whether the index is down now or was pressed since the last read.
        bool downOr(size_t index, bool downNow) const { return downNow || pressed(index); }
        // A centred hat reads the last direction it left the centre for since the last read.
        DWORD hatOr(size_t hat, DWORD now) const {
            return now != kPovCentred || hat >= kHats ? now : hats[hat];
        }
    };

    void press(size_t index);
    void leaveCentre(size_t hat, DWORD pov);
    Presses take();

private:
    std::mutex mutex_;
    Presses presses_;
};

}  // namespace platform::input
