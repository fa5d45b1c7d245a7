#pragma once
// The desktop that windows open on: the part of the first display they may cover, and where a
// window of a given size goes on it.

namespace platform::window {

struct DesktopArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The first display less the panels that the window manager keeps clear; false when SDL's
// video is not running or SDL cannot tell.
bool usableDesktopArea(DesktopArea& area);

// A window whose client area is width×height, centred on the desktop. One larger than the
// desktop is scaled down to fit, keeping its proportions, so that it is never placed at negative
// coordinates or cut.
DesktopArea placeWindow(int width, int height, const DesktopArea& desktop);

}  // namespace platform::window
