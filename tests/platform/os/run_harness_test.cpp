// The run harness settings as the environment gives them.
#include "platform/os/run_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(RunHarnessSettings, SeedAndStateHashFileAreReadAndAMalformedSeedStaysUnset) {
    struct Case {
        const char* text;
        std::optional<uint32_t> seed;
    } cases[] = {
        {"42", 42u},        {"0", 0u},  {"4294967295", 4294967295u},
        {"4294967296", {}}, {"-1", {}}, {" 5", {}},
        {"5x", {}},         {"", {}},
    };
    for (const Case& c : cases) {
        setenv("TESSERA_SEED", c.text, 1);
        const platform::os::RunHarnessSettings settings = platform::os::runHarnessSettings();
        EXPECT_EQ(settings.seed, c.seed) << c.text;
        EXPECT_EQ(settings.active(), c.seed.has_value()) << c.text;
    }
    unsetenv("TESSERA_SEED");
    EXPECT_FALSE(platform::os::runHarnessSettings().seed);

    setenv("TESSERA_STATE_HASH", "/tmp/hashes.txt", 1);
    const platform::os::RunHarnessSettings settings = platform::os::runHarnessSettings();
    unsetenv("TESSERA_STATE_HASH");
    EXPECT_EQ(settings.stateHashFile, "/tmp/hashes.txt");
    EXPECT_TRUE(settings.active());
}

TEST(RunHarnessSettings, NetPortIsAPortNumberOrUnset) {
    struct Case {
        const char* text;
        std::optional<uint16_t> port;
    } cases[] = {{"14142", 14142}, {"1", 1}, {"65535", 65535}, {"0", {}}, {"65536", {}}, {"x", {}}};
    for (const Case& c : cases) {
        setenv("TESSERA_NET_PORT", c.text, 1);
        const platform::os::RunHarnessSettings settings = platform::os::runHarnessSettings();
        EXPECT_EQ(settings.netPort, c.port) << c.text;
        EXPECT_FALSE(settings.active()) << c.text;  // a port alone changes nothing of the run
    }
    unsetenv("TESSERA_NET_PORT");
    EXPECT_FALSE(platform::os::runHarnessSettings().netPort);
}

}  // namespace
