// A second start of a game that runs already: what the player is told, and what is left as it
// was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/app/game_run.h"
#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using tessera::test::commandExitStatus;
using tessera::test::GameRun;
using tessera::test::ProgramRun;
using tessera::test::readFileBytes;
using tessera::test::runProgram;

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The content of a file once it ends with a line break, waiting for it (the bound only guards
// against a hang).
std::string waitForLine(const std::string& path) {
    for (int i = 0; i < 1200; ++i) {
        std::ifstream file(path, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
        if (!content.empty() && content.back() == '\n') return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// Headless, as both starts of a user may be: the lock is the user's, whatever the display.
TEST_F(GameRun, SecondStartNamesTheRunningGameAndEndsWith1LeavingItsLog) {
    tessera::test::writeWindowSettings(fixtureDataDir() + "tessera.ini", 640, 480);
    const std::string environment = this->environment(TESSERA_FIXTURE_GAME_DIR);
    const std::string firstProcess = home().path() + "/first.pid";
    std::thread first([&] {
        commandExitStatus(environment +
                          " TESSERA_RUN_FRAMES=36000 '" TESSERA_APP_PATH
                          "' 2>/dev/null & echo $! >'" +
                          firstProcess + "'; wait $! 2>/dev/null");
    });
    const std::string lock =
        waitForLine(home().path() + "/run/PELLAM_MSW_WINDOW_CLASS_TAVORIN_ENGINE_FIXTURE.lock");
    const std::string process = waitForLine(firstProcess);
    EXPECT_EQ(lock, process);
    const std::string logBefore = readFileBytes(fixtureDataDir() + "tessera.log");

    const ProgramRun second = runProgram(environment, TESSERA_APP_PATH);
    EXPECT_EQ(second.exitCode, 1);
    const std::string pid = process.substr(0, process.size() - 1);
    EXPECT_EQ(second.errors, "\"Tessera fixture game\" is already running as process " + pid +
                                 ": its window was raised and this start ends (a headless run "
                                 "has no window; \"kill " +
                                 pid + "\" ends it).\n");
    const std::string log = readFileBytes(fixtureDataDir() + "tessera.log");
    EXPECT_EQ(log.substr(0, logBefore.size()), logBefore);
    EXPECT_EQ(countOf(log, "This is logger of netsync"), 1u) << log;
    EXPECT_FALSE(std::filesystem::exists(fixtureDataDir() + "tessera.prev.log"));

    if (!process.empty()) kill(std::stoi(process), SIGKILL);
    first.join();
}

}  // namespace
