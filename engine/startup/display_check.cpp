/*
 * Checks, before any window exists, that the game can show one, and raises an error-level report
 * naming the cause when it cannot.
 */
#include "engine/startup/display_check.h"

#include "engine/startup/app_state.h"
#include "framework/core/report.h"
#include "platform/os/headless.h"
#include "platform/os/utf8.h"
#include "platform/window/video_subsystem.h"

void requireDisplay() {
    if (platform::os::headlessRun()) return;
    if (!platform::window::displayNamed()) {
        pelReport(PEL_REPORT_ERROR,
                  u"Error: [%s] no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Set "
                  u"TESSERA_HEADLESS=1 to run without a window, or start the game with "
                  u"scripts/run, which does so when there is no display.",
                  "appInit");
        // No video acquire is tried when no display is named.
        return;
    }
    std::string failure;
    // On success the video stays held in the shared AppState until shutdown releases it.
    if (appState().video.acquire(&failure)) return;
    pelReport(PEL_REPORT_ERROR, u"Error: [%s] no window can be shown: %ls", "appInit",
              platform::os::utf8ToUtf16(failure).c_str());
}
