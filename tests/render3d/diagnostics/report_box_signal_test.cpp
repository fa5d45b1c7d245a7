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

// The window id of a box of the diagnostics that shows on the display; empty when none shows.
std::string shownBox() {
    FILE* search = popen("xdotool search --onlyvisible --name 'Code:QN' 2>/dev/null", "r");
    if (!search) return {};
    char line[64] = {};
    const bool found = std::fgets(line, sizeof line, search) != nullptr;
    pclose(search);
    return found ? std::string(line) : std::string();
}

// Waits for a box other than `seen` (empty: any box) and gives its id.
std::string awaitBoxOtherThan(const std::string& seen) {
    for (;;) {
        const std::string box = shownBox();
        if (!box.empty() && box != seen) return box;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Sends SIGTERM to this process once a box shows, then ends the process with 21 if another box
// shows before it has ended (a box waits again). Nothing here is bounded in time: a run whose
// box never shows is ended by ctest's timeout.
void terminateOnceABoxShows() {
    std::thread([] {
        const std::string first = awaitBoxOtherThan({});
        kill(getpid(), SIGTERM);
        awaitBoxOtherThan(first);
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
        << "21: a second box waited";
    EXPECT_EXIT(fatalReportThenDeferredWarnings(), testing::ExitedWithCode(1), "")
        << "21: a second box waited";
}

}  // namespace
