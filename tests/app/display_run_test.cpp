// The game on a bare X server (Xvfb without a window manager, as ctest's
// app_display_under_xvfb starts it): a box it shows while SIGTERM arrives, and full screen on a
// screen of another size than the configured mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/game_run.h"
#include "tests/app/x_screenshot.h"
#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/png_writer.h"

namespace {

using tessera::test::commandExitStatus;
using tessera::test::GameRun;
using tessera::test::readFileBytes;
using tessera::test::TempDir;

bool onOwnDisplay() {
    const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
    return required && std::string(required) == "1";
}

#define REQUIRE_OWN_DISPLAY()                                                          \
    do {                                                                               \
        if (!onOwnDisplay())                                                           \
            GTEST_SKIP() << "runs on its own display: ctest's app_display_under_xvfb"; \
        REQUIRE_TOOL("xdotool");                                                       \
        REQUIRE_TOOL("xwininfo");                                                      \
    } while (0)

// Starts the game, waits until a window of it shows (the box: xwininfo, since xdotool cannot
// read the name of SDL's box), sends SIGTERM and waits for the game and the children it had
// then (SDL draws its own box in one) to be gone. The exit status is the game's, or 20 when the
// game ended without showing a box. Nothing here is bounded in time: a game or a child that
// outlives the signal hangs the test, and ctest's timeout ends it. The sanitizers' leak scan,
// which takes seconds at exit, is left to other tests.
std::string signalUnderBoxScript(const std::string& environment) {
    return "(alive() { [ -e /proc/$1 ] && ! grep -q '^[0-9]* (.*) Z' /proc/$1/stat; }\n" +
           environment +
           " ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" '" TESSERA_APP_PATH
           "' 2>/dev/null & app=$!\n"
           "until [ \"$(xwininfo -root -children | grep -c '^ *0x')\" -gt 0 ]; do\n"
           "  alive $app || exit 20\n"
           "  sleep 0.1\n"
           "done\n"
           "children=$(cat /proc/$app/task/*/children 2>/dev/null)\n"
           "kill -TERM $app\n"
           "while alive $app; do sleep 0.1; done\n"
           "for child in $children; do\n"
           "  while alive $child; do sleep 0.1; done\n"
           "done\n"
           "wait $app)";
}

// SIGTERM while a box is up ends the game with the box's exit code, 1 for a fatal report: the
// box of our dialogs (a game folder without its packs) and SDL's own, drawn by a child process
// (when no video driver can start, here one that does not exist).
TEST_F(GameRun, SigtermUnderABoxEndsTheGameAndTheBoxsChild) {
    REQUIRE_OWN_DISPLAY();
    tessera::test::writeWindowSettings(fixtureDataDir() + "tessera.ini", 640, 480);
    const TempDir noGame;
    struct Case {
        const char* box;
        std::string environment;
    };
    const Case cases[] = {
        {"ours", environment(noGame.path(), false)},
        {"SDL's", environment(TESSERA_FIXTURE_GAME_DIR, false) + " SDL_VIDEODRIVER=nonsense"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(commandExitStatus(signalUnderBoxScript(c.environment)), 1)
            << "20: no box showed (SDL's own box needs the fonts of xfonts-base: scripts/deps)";
    }
}

// The box around the pixels brighter than dark grey.
struct Ink {
    uint32_t left, top, right, bottom;
    bool found() const { return right > left; }
};

Ink inkOf(const tessera::test::Frame& frame) {
    Ink ink{frame.width, frame.height, 0, 0};
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t pixel = frame.argb[y * frame.width + x];
            if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 192) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                   std::max(ink.bottom, y + 1)};
        }
    return ink;
}

// Enter on the settings dialog (450×450); the first other window is the game's (one that went
// before its geometry was read is passed over): its geometry goes to `geometry`, and once
// `done` exists Z (the fixture's OK button) ends the game.
std::string fullscreenStartScript(const std::string& environment, const std::string& geometry,
                                  const std::string& done) {
    return "(" + environment +
           " '" TESSERA_APP_PATH
           "' 2>/dev/null & app=$!\n"
           "while kill -0 $app 2>/dev/null; do\n"
           "  for window in $(xdotool search --onlyvisible --name .); do\n"
           "    size=$(xdotool getwindowgeometry $window)\n"
           "    case $size in\n"
           "      '') ;;\n"
           "      *'Geometry: 450x450'*) xdotool windowfocus $window key Return ;;\n"
           "      *) [ -e '" +
           geometry + "' ] || echo \"$size\" > '" + geometry +
           "'\n"
           "         [ -e '" +
           done +
           "' ] && xdotool windowfocus $window key z ;;\n"
           "    esac\n"
           "  done\n"
           "  sleep 0.2\n"
           "done 2>/dev/null\n"
           "wait $app)";
}

// Full screen at 640×480 on a 1024×768 screen without a window manager: the window covers the
// screen and the whole picture shows, its line of text in the screen's middle (a window of the
// mode's size would show the top-left part of a picture drawn for the screen, the text cut).
TEST_F(GameRun, FullScreenWithoutAWindowManagerShowsTheWholePicture) {
    REQUIRE_OWN_DISPLAY();
    tessera::test::writeFullscreenSettings(fixtureDataDir() + "tessera.ini", 640, 480);
    const std::string geometry = home().path() + "/geometry.txt";
    const std::string done = home().path() + "/done";
    int status = -1;
    std::atomic<bool> ended{false};
    std::thread game([&] {
        status = commandExitStatus(
            fullscreenStartScript(environment(TESSERA_FIXTURE_GAME_DIR, false), geometry, done));
        ended = true;
    });
    tessera::test::Frame screen;
    Ink ink{};
    // The window, then its first frame, for as long as the game runs (a sanitized game on a
    // loaded machine may take many seconds to draw; ctest's timeout ends a hang).
    while (!ended && !std::filesystem::exists(geometry))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!ended && !ink.found()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        screen = tessera::test::screenshot();
        ink = inkOf(screen);
    }
    std::ofstream(done).put('\n');
    game.join();
    EXPECT_EQ(status, 0);
    const std::string window = readFileBytes(geometry);
    EXPECT_NE(window.find("Position: 0,0 "), std::string::npos) << window;
    EXPECT_NE(window.find("Geometry: 1024x768"), std::string::npos) << window;
    ASSERT_EQ(screen.width, 1024u);
    ASSERT_TRUE(ink.found());
    const int middleX = static_cast<int>(ink.left + ink.right) / 2;
    const int middleY = static_cast<int>(ink.top + ink.bottom) / 2;
    EXPECT_NEAR(middleX, 512, 16);
    EXPECT_NEAR(middleY, 384, 24);
    if (HasFailure()) {
        const std::string kept = std::filesystem::absolute("fullscreen_screenshot.png");
        tools::writers::writePng(kept, screen.width, screen.height, screen.argb);
        ADD_FAILURE() << "the screen is kept in " << kept;
    }
}

}  // namespace
