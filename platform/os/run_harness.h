#pragma once
// The run harness of tests and CI, outside the game, read from the environment once at
// start-up: TESSERA_RUN_FRAMES=N ends the run normally after N frames in all;
// TESSERA_CAPTURE_DIR writes frame captures of every engine run into that folder, every
// (TESSERA_CAPTURE_SPAN + 1)-th frame; TESSERA_STATE_HASH=FILE appends every frame's state
// hash to that file; TESSERA_SEED=N is the seed engines take offline in place of the time;
// TESSERA_NET_PORT=N is the port of the network host's main session (tests run side by side);
// TESSERA_THREADS=N is the number of threads the software device draws with;
// TESSERA_SYNCTEST=SEED perturbs what must not matter to the simulation (which frames are drawn,
// where the heap places things), so that runs with it can be held against runs without;
// TESSERA_AUDIO_FILE=FILE writes what the mixer plays to a WAV file in place of a device;
// TESSERA_UNPACED=1 runs the frames of offline engines one after another without waiting and
// draws only those the loop must draw (captures, and the first frames of a run).
#include <cstdint>
#include <optional>
#include <string>

namespace platform::os {

inline constexpr uint32_t kMaxRasterThreads = 64;

struct RunHarnessSettings {
    uint32_t frames = 0;           // 0: the run is not cut short
    std::string captureDirectory;  // UTF-8; empty: no captures
    uint32_t captureSpan = 0;
    std::string stateHashFile;        // UTF-8; empty: no state hashes written
    std::optional<uint32_t> seed;     // unset: the calendar time
    std::optional<uint16_t> netPort;  // unset: the network's own port
    // Raster threads of the software device, the caller included (unset: one per processor).
    std::optional<uint32_t> rasterThreads;
    // Seeds the perturbations of the sync test (unset: none). Never set together with a capture
    // directory: a capturing run draws every frame.
    std::optional<uint32_t> syncTestSeed;
    std::string audioFile;  // UTF-8; empty: the mixer plays to a device or the null sink
    bool unpaced = false;

    bool active() const {
        return frames > 0 || !captureDirectory.empty() || !stateHashFile.empty() || seed ||
               syncTestSeed || unpaced;
    }
};

// Unset, empty or malformed numbers read as 0; an unset, empty or malformed seed (not a
// decimal number below 2^32) leaves the seed unset, a port outside 1 to 65535 the port, and a
// thread count outside 1 to kMaxRasterThreads the count. A sync-test seed is read like the seed
// and left unset while a capture directory is set.
RunHarnessSettings runHarnessSettings();

}  // namespace platform::os
