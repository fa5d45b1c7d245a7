// SIGTERM or SIGINT while the settings dialog waits for the player ends the dialog as its
// Cancel does, in a child process that shows the dialog on the display (ctest runs this under
// Xvfb; without a display the child says so and the test is skipped, or fails where a display
// is required).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/sdl_dialog_toolkit.h"
#include "tests/framework/config/config_fixture.h"

namespace {

using platform::window::SdlDialogToolkit;

class RealDialogSignal : public tessera::test::ConfigDialogTest {};

// The child's part: shows the dialog and writes 'r' to `ready` once it is drawn, then waits
// for the player; the exit code is 0 when the dialog was accepted, 1 when it was cancelled,
// and 77 after writing 'n' when there is no display.
int showDialog(PEL_MSW_CONFIG& dialog, int ready) {
    const std::unique_ptr<SdlDialogToolkit> sdl = SdlDialogToolkit::open();
    if (!sdl) {
        (void)!write(ready, "n", 1);
        return 77;
    }
    sdl->then([ready](SdlDialogToolkit&) { (void)!write(ready, "r", 1); });
    return pelMswConfigRunWith(&dialog, true, *sdl) == PEL_OK ? 0 : 1;
}

// Whether the child ends within the seconds; its status when it does.
bool endsWithin(pid_t child, int seconds, int& status) {
    for (int tenth = 0; tenth < seconds * 10; ++tenth) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        usleep(100000);
    }
    return false;
}

TEST_F(RealDialogSignal, TerminationSignalCancelsTheShownDialog) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        int status = 0;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(ready[0]);
            _exit(showDialog(dialog, ready[1]));
        }
        close(ready[1]);
        pollfd waiting{ready[0], POLLIN, 0};
        char said = 0;
        // Generous: the child starts SDL and draws under a sanitizer on a shared machine.
        const bool spoke = poll(&waiting, 1, 120000) == 1 && read(ready[0], &said, 1) == 1;
        close(ready[0]);
        kill(child, spoke && said == 'r' ? signal : SIGKILL);
        const bool ended = endsWithin(child, 60, status);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(ended) << "the dialog stayed up after the signal";
        if (said == 'n') {
            const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
            if (required && std::string(required) == "1") ADD_FAILURE() << "no display";
            GTEST_SKIP() << "no display";
        }
        ASSERT_EQ(said, 'r') << "the dialog never showed";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(settings(), "");  // a cancelled dialog saves nothing
    }
}

}  // namespace
