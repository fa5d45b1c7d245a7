// The tessera executable, run as a player would start it: on the packaged fixture game, on a
// folder without game data, and with the exit probe's entry.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/app/game_run.h"
#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/external_tools.h"
#include "tests/support/golden_image.h"
#include "tests/support/state_hash_file.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/apfc_writer.h"

namespace {

using tessera::test::commandExitStatus;
using tessera::test::GameRun;
using tessera::test::ProgramRun;
using tessera::test::readFileBytes;
using tessera::test::runProgram;
using tessera::test::TempDir;

TEST_F(GameRun, FixtureGameRunsItsFramesAndExitsNormally) {
    const std::string dataDir = home().path() + "/data/tessera-fixture/";
    tessera::test::writeWindowSettings(dataDir + "tessera.ini", 640, 480);
    const std::string captures = home().path() + "/captures";
    std::filesystem::create_directories(captures);

    const ProgramRun run = runProgram(environment(TESSERA_FIXTURE_GAME_DIR) +
                                          " TESSERA_RUN_FRAMES=120 TESSERA_CAPTURE_DIR='" +
                                          captures + "' TESSERA_CAPTURE_SPAN=59",
                                      TESSERA_APP_PATH);
    EXPECT_EQ(run.exitCode, 0);

    const std::string log = readFileBytes(dataDir + "tessera.log");
    for (const char* line : {"[Info] Information: [appInit] This is logger of netsync\r\n",
                             "[Mes] Message: [Config::init] game version is \"1\"\r\n",
                             "[Mes] Message: [_loadResource] load resource \"res.dat\"\r\n",
                             "[Mes] Message: [System::~System] save parameter file\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("[Err]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[Warn]"), std::string::npos) << log;
    expectNothingLeftBehind();

    // Frames 60 and 120 of the bootstrap engine's run.
    for (const char* name : {"run0-0", "run0-1"}) {
        SCOPED_TRACE(name);
        const auto frame = tessera::test::readFrame(captures + "/" + name + ".bmp");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 640u);
        EXPECT_TRUE(tessera::test::matchesGolden(tessera::test::boxScale4(*frame), "app",
                                                 std::string("fixture_") + name));
    }
    EXPECT_FALSE(std::filesystem::exists(captures + "/run0-2.bmp"));
}

// Two runs with the same seed write the same state hashes, frame by frame.
TEST_F(GameRun, TheSameSeedGivesTheSameStateHashStream) {
    tessera::test::writeWindowSettings(home().path() + "/data/tessera-fixture/tessera.ini", 640,
                                       480);
    std::vector<tessera::test::StateHashRecord> streams[2];
    for (int i = 0; i < 2; ++i) {
        const std::string file = home().path() + "/hashes" + std::to_string(i) + ".txt";
        const ProgramRun run = runProgram(
            environment(TESSERA_FIXTURE_GAME_DIR) +
                " TESSERA_RUN_FRAMES=30 TESSERA_SEED=11 TESSERA_STATE_HASH='" + file + "'",
            TESSERA_APP_PATH);
        EXPECT_EQ(run.exitCode, 0);
        streams[i] = tessera::test::readStateHashFile(file).value_or(
            std::vector<tessera::test::StateHashRecord>{});
    }
    ASSERT_EQ(streams[0].size(), 30u);
    EXPECT_EQ(streams[0].back().frame, 30u);
    EXPECT_EQ(tessera::test::compareStateHashes(streams[0], streams[1]), "");
}

// Only the runtime's own pack, no game: the version file is the first game file looked for.
TEST_F(GameRun, FolderWithoutGameDataEndsWithTheFatalReportOfTheMissingVersion) {
    TempDir program;
    program.write("system.dat",
                  tools::writers::buildApfc({{u"sys/font.ttf", readFileBytes(TESSERA_GAME_FONT)}}));
    const ProgramRun run = runProgram(environment(program.path()), TESSERA_APP_PATH);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.errors.find("Error: [File::create] \"" + program.file("ver") + "\"を開けません。"),
        std::string::npos)
        << run.errors;
}

// The fixture game copied into a folder of its own, with one pack missing, cut to half its size
// or a folder in its place.
enum class Damage { Missing, Cut, Folder };

void copyDamagedGame(const TempDir& program, const std::string& pack, Damage damage) {
    for (const char* file : {"ver", "system.dat", "res.dat"}) {
        const std::string bytes = readFileBytes(std::string(TESSERA_FIXTURE_GAME_DIR) + "/" + file);
        if (file != pack) {
            program.write(file, bytes);
        } else if (damage == Damage::Cut) {
            program.write(file, bytes.substr(0, bytes.size() / 2));
        } else if (damage == Damage::Folder) {
            std::filesystem::create_directory(program.file(file));
        }
    }
}

struct DamagedGame {
    const char* pack;
    Damage damage;
    const char* reported;  // what standard error says, the fatal report last
    const char* logged;    // what the log says before the fatal report
};

const char kSystemUnopened[] =
    "[Err] Error: [_loadResource] リソースファイル\"system.dat\"を開けませんでした。\n";
const char kResUnopened[] =
    "[Err] Error: [_loadResource] リソースファイル\"res.dat\"を開けませんでした。\n";

// Every fatal report reaches the log and the message box, headless on standard error: "[Err] "
// once, then the report. The log names what went wrong before it: the missing pack, or where a
// cut pack's read failed, also when the log is started by the report itself.
const DamagedGame kDamagedGames[] = {
    {"system.dat", Damage::Missing, kSystemUnopened,
     "[Mes] Message: [_loadResource] resource \"system.dat\" is not exist."},
    {"system.dat", Damage::Cut, kSystemUnopened, "system.dat\": reading "},
    {"system.dat", Damage::Folder,
     "system.dat\" cannot be read: Is a directory\n[Err] Error: [_loadResource] "
     "リソースファイル\"system.dat\"を開けませんでした。\n",
     "[Mes] Message: [_loadResource] resource \"system.dat\" is not exist."},
    {"res.dat", Damage::Missing, kResUnopened,
     "[Mes] Message: [_loadResource] resource \"res.dat\" is not exist."},
    {"res.dat", Damage::Cut, kResUnopened, "res.dat\": reading "},
    {"res.dat", Damage::Folder,
     "res.dat\" cannot be read: Is a directory\n[Err] Error: [_loadResource] "
     "リソースファイル\"res.dat\"を開けませんでした。\n",
     "res.dat\" cannot be read: Is a directory"},
};

// A broken game folder ends with the fatal report naming what is missing and exit code 1,
// never with a black screen that runs until the frame count.
TEST_F(GameRun, BrokenGameFolderEndsWithTheReportNamingThePackAndExitCode1) {
    const std::string dataDir = home().path() + "/data/tessera-fixture/";
    tessera::test::writeWindowSettings(dataDir + "tessera.ini", 640, 480);
    for (const DamagedGame& c : kDamagedGames) {
        SCOPED_TRACE(std::string(c.pack) + " " + std::to_string(static_cast<int>(c.damage)));
        TempDir program;
        copyDamagedGame(program, c.pack, c.damage);
        const ProgramRun run =
            runProgram(environment(program.path()) + " TESSERA_RUN_FRAMES=60", TESSERA_APP_PATH);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.reported), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("[[Err]"), std::string::npos) << run.errors;
        // Without a system pack to name the game's folder, the log is kept in the default one,
        // named after the executable.
        const std::string log =
            readFileBytes(home().path() + "/data/" +
                          (c.pack == std::string("system.dat") ? "tessera/tessera.log"
                                                               : "tessera-fixture/tessera.log"));
        const std::string unopened =
            c.pack == std::string("system.dat") ? kSystemUnopened : kResUnopened;
        const size_t fatal = log.find(unopened.substr(0, unopened.size() - 1));
        EXPECT_NE(fatal, std::string::npos) << log;
        EXPECT_LT(log.find(c.logged), fatal) << log;
        std::filesystem::remove_all(home().path() + "/data/tessera");
    }
}

// Neither DISPLAY nor WAYLAND_DISPLAY and not headless: no window could be seen, so the run ends
// at once with one report saying how to run without a display, after the reports that come
// before it (a missing system pack among them).
TEST_F(GameRun, NoDisplayEndsWithOneReportNamingTheWaysToRunHeadless) {
    const std::string dataDir = home().path() + "/data/tessera-fixture/";
    tessera::test::writeWindowSettings(dataDir + "tessera.ini", 640, 480);
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
    {
        const ProgramRun run =
            runProgram(noDisplay + environment(TESSERA_FIXTURE_GAME_DIR, false), TESSERA_APP_PATH);
        EXPECT_EQ(run.exitCode, 1);
        const size_t report = run.errors.find("[Err] Error: [appInit] no display");
        ASSERT_NE(report, std::string::npos) << run.errors;
        const std::string line = run.errors.substr(report);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << run.errors;
        EXPECT_NE(line.find("TESSERA_HEADLESS=1"), std::string::npos) << line;
        EXPECT_NE(line.find("scripts/run"), std::string::npos) << line;
        EXPECT_EQ(run.errors.find("[Err]"), report) << run.errors;
        EXPECT_NE(readFileBytes(dataDir + "tessera.log").find("no display"), std::string::npos);
        expectNothingLeftBehind();
    }
    TempDir program;
    copyDamagedGame(program, "system.dat", Damage::Missing);
    const ProgramRun run =
        runProgram(noDisplay + environment(program.path(), false), TESSERA_APP_PATH);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("リソースファイル\"system.dat\"を開けませんでした。"),
              std::string::npos)
        << run.errors;
}

// One start in a window system, as a player makes it: Enter on the settings dialog, which
// carries the game's title too and is known by its size of 450×450 (a key on the game's window
// while it is still being sized could end the game), until the game's window appears, known by
// its configured size of 640×480; then its geometry goes to
// `geometry` and Z (the fixture's OK button) ends the game. The exit status is the game's, or 10
// when it ended without its window.
std::string windowStartScript(const std::string& environment, const std::string& geometry) {
    return "(" + environment +
           " '" TESSERA_APP_PATH
           "' & app=$!\n"
           "shown=\n"
           "while kill -0 $app 2>/dev/null; do\n"
           "  for window in $(xdotool search --onlyvisible --name .); do\n"
           "    size=$(xdotool getwindowgeometry $window)\n"
           "    case $size in\n"
           "      *'Geometry: 640x480'*)\n"
           "        [ -n \"$shown\" ] || echo \"$size\" > '" +
           geometry +
           "'\n"
           "        shown=1\n"
           "        xdotool windowfocus $window key z ;;\n"
           "      *'Geometry: 450x450'*) xdotool windowfocus $window key Return ;;\n"
           "    esac\n"
           "  done\n"
           "  sleep 0.2\n"
           "done 2>/dev/null\n"
           "wait $app; status=$?\n"
           "[ -n \"$shown\" ] || exit 10\n"
           "exit $status)";
}

// Under a display (the window tests' Xvfb run, whose server resets whenever its last client
// leaves): every start shows the game's window at the configured size after the dialog, and
// ends cleanly.
TEST_F(GameRun, EveryStartInAWindowSystemShowsTheGameWindow) {
    const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
    if (!required || std::string(required) != "1")
        GTEST_SKIP() << "runs on its own display: ctest's app_window_under_xvfb";
    REQUIRE_TOOL("xdotool");
    tessera::test::writeWindowSettings(home().path() + "/data/tessera-fixture/tessera.ini", 640,
                                       480);
    const std::string geometry = home().path() + "/geometry.txt";
    for (int start = 0; start < 30; ++start) {
        SCOPED_TRACE(start);
        std::filesystem::remove(geometry);
        const int status = commandExitStatus(
            windowStartScript(environment(TESSERA_FIXTURE_GAME_DIR, false), geometry));
        EXPECT_EQ(status, 0);
        EXPECT_NE(readFileBytes(geometry).find("Geometry: 640x480"), std::string::npos)
            << readFileBytes(geometry);
        expectNothingLeftBehind();
        if (HasFailure()) break;
    }
}

TEST(Main, ExitCodeIsTheApplicationEntrysResult) {
    const ProgramRun run = runProgram("", TESSERA_EXIT_PROBE_PATH);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.errors, "");
}

TEST(Main, OverlongProgramDirectoryIsReportedNotCut) {
    const std::string deep = "/" + std::string(300, 'd');
    const ProgramRun run = runProgram("TESSERA_PROGRAM_DIR=" + deep, TESSERA_APP_PATH);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("longer than 263 bytes"), std::string::npos);
}

}  // namespace
