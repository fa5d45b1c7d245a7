// SDL's video where the environment names a display that cannot be opened: the reason names
// the display, not the invisible driver SDL falls back to.
#include "platform/window/video_subsystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform::window {
namespace {

TEST(VideoSubsystem, ADisplayThatCannotBeOpenedIsNamedWithItsReason) {
    // A display number without a server on this machine.
    int number = 7391;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string x = ":" + std::to_string(number);
    const std::string xReason = "the display \"" + x + "\" cannot be opened (connecting to " +
                                "/tmp/.X11-unix/X" + std::to_string(number) +
                                ": No such file or directory)";
    const tessera::test::TempDir runtime;
    const std::string waylandReason = "the Wayland display \"wayland-none\" cannot be opened " +
                                      std::string("(connecting to ") + runtime.path() +
                                      "/wayland-none: No such file or directory)";
    const struct {
        const char* display;
        const char* wayland;
        std::string expected;
    } cases[] = {
        {x.c_str(), nullptr, xReason},
        {nullptr, "wayland-none", waylandReason},
        {x.c_str(), "wayland-none", xReason + "; " + waylandReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        tessera::test::ScopedEnv environment;
        environment.set("TESSERA_HEADLESS", "0");
        environment.set("SDL_VIDEODRIVER", nullptr);
        environment.set("DISPLAY", c.display);
        environment.set("WAYLAND_DISPLAY", c.wayland);
        environment.set("XDG_RUNTIME_DIR", runtime.path().c_str());
        std::string failure;
        ASSERT_FALSE(acquireVideo(&failure));
        EXPECT_EQ(failure, c.expected);
    }
}

}  // namespace
}  // namespace platform::window
