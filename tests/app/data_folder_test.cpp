// A start whose data folder cannot be made or written: what the player is told, and what is
// left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tests/app/game_run.h"
#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using tessera::test::GameRun;
using tessera::test::ProgramRun;
using tessera::test::readFileBytes;
using tessera::test::runProgram;

// The folder that failed and why, before the system's own fatal report; what the user had there
// stays as it was.
TEST_F(GameRun, DataFolderThatCannotBeMadeOrWrittenIsNamedBeforeTheFatalReport) {
    const std::string blocked = home().write("blocked", "a file where a folder should be");
    const ProgramRun unmade =
        runProgram(environment(TESSERA_FIXTURE_GAME_DIR) + " XDG_DATA_HOME='" + blocked + "'",
                   TESSERA_APP_PATH);
    EXPECT_EQ(unmade.exitCode, 1);
    EXPECT_NE(unmade.errors.find("[Warn] Warning: [pelMswInitialize] the game's folder \"" +
                                 blocked + "/tessera-fixture\" cannot be made: \"" + blocked +
                                 "\": Not a directory\n[Err] Error: Can't initialized.\n"),
              std::string::npos)
        << unmade.errors;
    EXPECT_EQ(readFileBytes(blocked), "a file where a folder should be");

    // A folder the user may not write, the game run as an ordinary user (nobody under root).
    tessera::test::writeWindowSettings(fixtureDataDir() + "tessera.ini", 640, 480);
    const std::string settings = readFileBytes(fixtureDataDir() + "tessera.ini");
    std::filesystem::permissions(
        fixtureDataDir(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
            std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    for (const std::string& folder : {home().path(), home().path() + "/data"})
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    const std::string asUser =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const ProgramRun unwritable =
        runProgram(asUser + "env " + environment(TESSERA_FIXTURE_GAME_DIR), TESSERA_APP_PATH);
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.errors.find("[Warn] Warning: [pelMswInitialize] the game's folder \"" +
                                     fixtureDataDir().substr(0, fixtureDataDir().size() - 1) +
                                     "\" cannot be written: Permission denied\n[Err] Error: "
                                     "Can't initialized.\n"),
              std::string::npos)
        << unwritable.errors;
    EXPECT_EQ(readFileBytes(fixtureDataDir() + "tessera.ini"), settings);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixtureDataDir()),
                            std::filesystem::directory_iterator()),
              1);
    std::filesystem::permissions(fixtureDataDir(), std::filesystem::perms::owner_all);
}

// Each start keeps the log of the run before it as "tessera.prev.log", so the log of a game that
// went wrong survives the next start, however that one ends.
TEST_F(GameRun, TheLogOfTheRunBeforeIsKeptBesideTheNewOne) {
    tessera::test::writeWindowSettings(fixtureDataDir() + "tessera.ini", 640, 480);
    const std::string environment = this->environment(TESSERA_FIXTURE_GAME_DIR);
    EXPECT_EQ(runProgram(environment + " TESSERA_RUN_FRAMES=5", TESSERA_APP_PATH).exitCode, 0);
    const std::string firstLog = readFileBytes(fixtureDataDir() + "tessera.log");
    // A start that ends before its dialog: the command line asks for a lobby without pipes.
    EXPECT_EQ(runProgram(environment, std::string(TESSERA_APP_PATH) + "' '--lounge").exitCode, 1);
    EXPECT_EQ(readFileBytes(fixtureDataDir() + "tessera.prev.log"), firstLog);
    EXPECT_EQ(readFileBytes(fixtureDataDir() + "tessera.log").find("save parameter file"),
              std::string::npos);
}

// A folder where the game writes a whole file: the parameters, saved as the run ends after its
// frames, or the settings, saved as the dialog is accepted. The failed save names the file and
// the reason, and the run ends with exit code 1 however late the fatal report came.
TEST_F(GameRun, AFileThatCannotBeSavedEndsTheRunWithExitCode1) {
    for (const char* file : {"tessera.prm", "tessera.ini"}) {
        SCOPED_TRACE(file);
        std::filesystem::remove_all(fixtureDataDir());
        tessera::test::writeWindowSettings(fixtureDataDir() + "tessera.ini", 640, 480);
        std::filesystem::remove_all(fixtureDataDir() + file);
        std::filesystem::create_directories(fixtureDataDir() + file + "/in-the-way");
        const ProgramRun run = runProgram(
            environment(TESSERA_FIXTURE_GAME_DIR) + " TESSERA_RUN_FRAMES=30", TESSERA_APP_PATH);
        EXPECT_EQ(run.exitCode, 1);
        const std::string path = fixtureDataDir() + file;
        EXPECT_NE(run.errors.find("[Warn] Warning: [File::create] \"" + path +
                                  "\" cannot be written: Is a directory\n[Err] Error: "
                                  "[File::create] \"" +
                                  path + "\"を開けません。\n"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("\"" + path + "\" cannot be read: Is a directory\n"),
                  std::string::npos)
            << run.errors;
        EXPECT_TRUE(std::filesystem::is_directory(path + "/in-the-way"));
    }
}

}  // namespace
