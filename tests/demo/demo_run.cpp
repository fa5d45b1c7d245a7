/*
 * Starts the demo headless in a temporary home and collects what it left behind. runDemo makes the
 * data, config and runtime folders and writes a 640 x 480 settings file. It then runs one shell
 * command whose leading NAME='value' assignments point the app at those folders and set the frame
 * limit, with standard error sent to a file. Once the command returns, it reads back the log and
 * that file. capturesOf lists one engine run's capture files in numeric order.
 */
#include "tests/demo/demo_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "tests/engine/startup/settings_fixture.h"
#include "tests/support/external_tools.h"

namespace tessera::test {

std::string demoDataFolder(const TempDir& home) { return home.file("data/TesseraDemo"); }

DemoRun runDemo(const TempDir& home, const std::string& captures, int frames, int span,
                const std::string& environment) {
    std::filesystem::create_directories(demoDataFolder(home));
    {
        // The settings writer goes through the process's one Direct3D settings state.
        static std::mutex settingsWriter;
        std::lock_guard lock(settingsWriter);
        writeWindowSettings(demoDataFolder(home) + "/tessera.ini", 640, 480);
    }
    std::filesystem::create_directories(home.file("config"));
    std::filesystem::create_directories(home.file("run"));
    // The runtime folder is limited to its owner (0700), replacing whatever permissions it was
    // created with.
    std::filesystem::permissions(home.file("run"), std::filesystem::perms::owner_all);
    std::string captureVariables;
    // The capture variables go into the command only when a capture folder is given; an empty
    // `captures` leaves them out.
    if (!captures.empty()) {
        std::filesystem::create_directories(captures);
        captureVariables = "TESSERA_CAPTURE_DIR='" + captures +
                           "' TESSERA_CAPTURE_SPAN=" + std::to_string(span) + " ";
    }
    const std::string command =
        environment + captureVariables + "TESSERA_HEADLESS=1 XDG_DATA_HOME='" + home.file("data") +
        "' XDG_CONFIG_HOME='" + home.file("config") + "' XDG_RUNTIME_DIR='" + home.file("run") +
        "' TESSERA_PROGRAM_DIR='" + std::getenv("TESSERA_DEMO_GAME_DIR") +
        "' TESSERA_RUN_FRAMES=" + std::to_string(frames) + " '" TESSERA_APP_PATH "' 2>'" +
        home.file("stderr.txt") + "'";
    DemoRun run;
    run.exitCode = commandExitStatus(command);
    run.log = readFileBytes(demoDataFolder(home) + "/tessera.log");
    run.errors = readFileBytes(home.file("stderr.txt"));
    return run;
}

std::vector<std::string> capturesOf(const std::string& folder, int run) {
    const std::string prefix = "run" + std::to_string(run) + "-";
    std::vector<std::pair<int, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind at 0 is a prefix test, and the dash keeps "run1-" from matching "run10-". stoi
        // reads only the leading digits, so "run1-12.bmp" gives 12.
        if (name.rfind(prefix, 0) == 0)
            found.emplace_back(std::stoi(name.substr(prefix.size())), entry.path().string());
    }
    // Sorting on the number puts run1-9 before run1-10, which a sort on the names would not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [index, path] : found) paths.push_back(path);
    return paths;
}

}  // namespace tessera::test
