#pragma once
// SDL's video subsystem, shared by the main window, the dialogs and the message boxes. It starts
// only where a window can be seen: when SDL cannot reach the display it falls back to its
// invisible "offscreen" driver, on which a game would run unseen and a dialog would wait for
// ever.
#include <string>

namespace platform::window {

// Whether windows are to be tried at all: the run is not headless and the environment names a
// display (DISPLAY or WAYLAND_DISPLAY) or an SDL video driver (SDL_VIDEODRIVER, as the test
// suites name "dummy").
bool displayNamed();

// Takes one reference to SDL's video subsystem. False when no display is named, or when SDL
// started a driver that shows no window: unless SDL_VIDEODRIVER chose it, only "x11" and
// "wayland" count. `failure`, when given, then receives the reason: each display named that
// cannot be opened, and why (display_reach.h), or else the driver SDL chose and its error.
bool acquireVideo(std::string* failure = nullptr);
// Gives back one reference; the last user of SDL also quits SDL.
void releaseVideo();

// One reference held for as long as the object lives (or until release).
class VideoHold {
public:
    VideoHold() = default;
    ~VideoHold() { release(); }
    VideoHold(const VideoHold&) = delete;
    VideoHold& operator=(const VideoHold&) = delete;

    bool acquire(std::string* failure = nullptr);
    void release();
    bool held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace platform::window
