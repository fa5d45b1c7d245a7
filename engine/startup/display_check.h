#pragma once
// The start-up step before the first window: a game meant to be seen starts only where it can
// be seen.

// Unless the run is headless, holds SDL's video from here to the end of the shutdown, on a
// driver that shows windows, or ends the run with a fatal report saying why: no display named
// (with the ways to run without one), or the driver SDL chose and its error. The one connection
// to the display outlives the settings dialog, so that a display server that resets when its
// last client leaves (Xvfb, as tests and CI run it) is never left without one.
void requireDisplay();
