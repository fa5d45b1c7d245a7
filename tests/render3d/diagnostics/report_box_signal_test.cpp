// Report boxes on a real display (the RealReportBoxes tests, run under Xvfb by ctest's
// report_boxes_under_xvfb): SIGTERM while one is up ends the run, however many boxes follow.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "render3d/diagnostics/diagnostics.h"
#include "tests/support/external_tools.h"

namespace {

bool onOwnDisplay() {
    const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
    return required && std::string(required) == "1";
}

// Whether a box of the diagnostics shows on the display.
bool boxShows() {
    FILE* search = popen("xdotool search --onlyvisible --name 'Code:QN' 2>/dev/null", "r");
    if (!search) return false;
    char line[64];
    const bool found = std::fgets(line, sizeof line, search) != nullptr;
    pclose(search);
    return found;
}

// Sends SIGTERM to this process once a box shows. Ends the process with 20 when no box shows
// within a minute, and with 21 when the process outlives the signal by ten seconds (a box
// waits again): both bounds only guard against a hang.
void terminateOnceABoxShows() {
    std::thread([] {
        for (int i = 0; i < 600 && !boxShows(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!boxShows()) _exit(20);
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        _exit(21);
    }).detach();
}

void keepWarnings(int count) {
    l3dDiagMode = l3dDiagDefer;
    for (int i = 0; i < count; ++i) l3dWarning("kept warning %d", i);
}

// The end of a run that kept three warnings: the signal that closes the first box ends the
// run as SIGTERM does.
void deferredWarnings() {
    keepWarnings(3);
    terminateOnceABoxShows();
    l3dShowDeferredWarnings();
    _exit(0);
}

// A fatal report's box closed by the signal: the warnings kept for the end show no box, and
// the run ends with the fatal report's exit code.
void fatalReportThenDeferredWarnings() {
    keepWarnings(2);
    l3dDiagMode = l3dDiagShowAtOnce | l3dDiagDefer;
    terminateOnceABoxShows();
    try {
        l3dError("fatal report");
    } catch (const LExceptGame&) {
    }
    l3dShowDeferredWarnings();
    _exit(1);
}

TEST(RealReportBoxes, OneSigtermEndsTheRunWhateverBoxesFollow) {
    if (!onOwnDisplay()) GTEST_SKIP() << "runs on its own display: ctest's report_boxes_under_xvfb";
    REQUIRE_TOOL("xdotool");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(deferredWarnings(), testing::KilledBySignal(SIGTERM), "")
        << "20: no box showed; 21: a second box waited";
    EXPECT_EXIT(fatalReportThenDeferredWarnings(), testing::ExitedWithCode(1), "")
        << "20: no box showed; 21: a second box waited";
}

}  // namespace
