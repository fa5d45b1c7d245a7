#pragma once

namespace platform::os {

// True when TESSERA_GENERAL_PATHS is set to 1: code that keeps specialised fast paths beside a
// general one (the script interpreter) takes only the general paths, so that the test suites can
// run both ways and hold one against the other. A switch for tests, not a game setting.
bool generalPathsOnly();

}  // namespace platform::os
