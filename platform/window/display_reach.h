#pragma once
// Why a display that the environment names cannot be opened: a start that found no window
// system reports the display, not the invisible driver SDL fell back to.
#include <string>

namespace platform::window {

// When DISPLAY or WAYLAND_DISPLAY is set and no display either names can be opened, one
// reason for each, as `the display ":99" cannot be opened (connecting to /tmp/.X11-unix/X99: No
// such file or directory)`: the socket's error for a display on this machine, otherwise SDL's
// error when it starts that display's driver alone. Empty when neither is set or one of them
// opens (the cause then lies elsewhere).
std::string unopenableDisplays();

}  // namespace platform::window
