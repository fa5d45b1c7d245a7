#pragma once
// The packaged demo started by the real tessera without a display, as scripts/run starts it
// there: temporary user folders with a settings file for a 640 x 480 window and the run harness
// ending the run after a fixed number of frames.
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tessera::test {

struct DemoRun {
    int exitCode = -1;
    std::string log;
    std::string errors;  // standard error: the reports made before the log opens
};

// A headless start in a home of its own (application data, settings and the single-instance
// names inside `home`) that ends after `frames` frames at the latest; with `captures` set, every
// (span + 1)-th frame of each engine run is captured into that folder. `environment` adds
// variables ("NAME=value ").
DemoRun runDemo(const TempDir& home, const std::string& captures, int frames, int span = 19,
                const std::string& environment = "");

// The captures of one engine run in `folder`, in the order they were taken.
std::vector<std::string> capturesOf(const std::string& folder, int run);

// The user data folder of the demo in `home`, where its log, settings and replays are kept.
std::string demoDataFolder(const TempDir& home);

}  // namespace tessera::test
