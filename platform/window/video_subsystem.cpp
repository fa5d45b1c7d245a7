#include "platform/window/video_subsystem.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/os/headless.h"
#include "platform/window/display_reach.h"

namespace platform::window {
namespace {

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

bool showsWindows(const char* driver) {
    if (!driver) return false;
    if (environmentSet("SDL_VIDEODRIVER")) return true;
    return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

}  // namespace

bool displayNamed() {
    if (platform::os::headlessRun()) return false;
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY") ||
           environmentSet("SDL_VIDEODRIVER");
}

bool acquireVideo(std::string* failure) {
    if (!displayNamed()) {
        if (failure) *failure = "no display is set (neither DISPLAY nor WAYLAND_DISPLAY)";
        return false;
    }
    // A display server that is resetting (an X server does when its last client leaves) refuses
    // connections for a moment, and SDL then falls back to a driver that shows nothing: such a
    // start is tried again for up to a second before it counts as a failure.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (failure) *failure = std::string("SDL cannot start its video: ") + SDL_GetError();
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (showsWindows(driver)) return true;
        if (attempt == kAttempts) {
            const char* error = SDL_GetError();
            const std::string fallback =
                std::string("SDL's video driver \"") + (driver ? driver : "") +
                "\" shows no window (SDL: " + (error && error[0] ? error : "no error") + ")";
            releaseVideo();
            // The driver SDL fell back to is no cause: the display that cannot be opened is.
            if (failure) {
                const std::string displays = unopenableDisplays();
                *failure = displays.empty() ? fallback : displays;
            }
            return false;
        }
        releaseVideo();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void releaseVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also releases what SDL set up for all subsystems (its D-Bus
    // connection among them).
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

bool VideoHold::acquire(std::string* failure) {
    if (held_) return true;
    held_ = acquireVideo(failure);
    return held_;
}

void VideoHold::release() {
    if (!held_) return;
    held_ = false;
    releaseVideo();
}

}  // namespace platform::window
