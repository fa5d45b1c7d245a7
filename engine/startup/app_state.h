#pragma once
// What the start-up and the shutdown share: the program-wide objects of one run.
#include <atomic>
#include <cstdint>

#include "engine/startup/lfm_pellam.h"
#include "foundation/DFile.h"
#include "foundation/rcptr.h"
#include "platform/window/video_subsystem.h"

class Config;
class System;

struct AppState {
    Config* config = nullptr;
    System* system = nullptr;
    uint32_t rootPackIndex = 0;
    // The 3D library's log stream; the foundation's DDebug file is a view of it.
    mirel::DFile logStream;
    mirel::rcptr<LFmPellam> provider;
    // SDL's video for the whole run of a game shown in a window (requireDisplay).
    platform::window::VideoHold video;
    void (*stepObserver)(const char* step) = nullptr;
    // Set by the first fatal report of the run, on any thread and at any point, the shutdown
    // included: the run then ends with exit code 1.
    std::atomic<bool> fatalReported = false;
};

AppState& appState();

// Tells the step observer that the step begins.
void appStep(const char* step);
