// appInit: the start-up steps, in their fixed order.

#include <iterator>

#include "engine/action/action_engine.h"
#include "engine/config/config.h"
#include "engine/config/msw_settings_dialog.h"
#include "engine/config/tcp_updater_connection.h"
#include "engine/config/version_check_dialogs.h"
#include "engine/field/natives/field_switch.h"
#include "engine/sprite/sprite2.h"
#include "engine/startup/app_main.h"
#include "engine/startup/app_state.h"
#include "engine/startup/base_script.h"
#include "engine/startup/data_streams.h"
#include "engine/startup/display_check.h"
#include "engine/startup/early_fatal_reports.h"
#include "engine/startup/resource_packs.h"
#include "engine/system/system.h"
#include "foundation/DDebug.h"
#include "foundation/pack/pack_registry.h"
#include "framework/config/d3d9_settings.h"
#include "framework/core/core.h"
#include "framework/core/format.h"
#include "framework/core/report.h"
#include "framework/file/file.h"
#include "framework/image/image.h"
#include "framework/input/dinput8.h"
#include "framework/msw/msw.h"
#include "framework/msw/window.h"
#include "framework/socket/socket.h"
#include "framework/spatial/spatial.h"
#include "framework/sprite/sprite.h"
#include "framework/timer/timer.h"
#include "net/net.h"
#include "platform/input/sdl_input_backend.h"
#include "platform/os/float_mode.h"
#include "platform/os/process_priority.h"
#include "platform/window/sdl_window.h"
#include "render3d/device/adapters.h"
#include "render3d/device/window_client_size.h"
#include "render3d/diagnostics/diagnostics.h"

namespace {

// The 3D library's debug log stream, for the whole run.
DDataPellamLog logSink;

// Video flag bit 0 with a width of at least 1024 selects the large resources.
constexpr uint32_t kLargeResourceWidth = 1024;

// The window handle the device and the input get is the SdlWindow's address, or null for a
// headless window, whose client area is the configured size.
void connectWindowQueries() {
    platform::input::setSdlWindowLookup([](platform::input::HWND window) -> SDL_Window* {
        return window ? static_cast<platform::window::SdlWindow*>(window)->sdlWindow() : nullptr;
    });
    l3dSetClientSizeQuery([](platform::d3d9::HWND window, uint32_t& width, uint32_t& height) {
        if (window) {
            int w = 0, h = 0;
            if (!static_cast<platform::window::SdlWindow*>(window)->clientSize(w, h)) return false;
            width = static_cast<uint32_t>(w);
            height = static_cast<uint32_t>(h);
            return true;
        }
        const Config* config = appState().config;
        if (!config) return false;
        width = config->video.mode.width;
        height = config->video.mode.height;
        return true;
    });
}

// The 3D library's log becomes log text; the foundation's debug file is a view of its stream.
void routeLibraryLog() {
    AppState& state = appState();
    state.logStream.AttachStream("DDataPellamLog",
                                 mirel::rcptr<mirel::DDataOverride>::NonOwning(&logSink));
    mirel::DDebug& debug = mirel::DDebug::Global();
    debug.File().Close();
    debug.File().OpenView(0, -1, state.logStream);
    debug.EnableFile(true);
    l3dDiagMode = l3dDiagDefer;
    l3dLogThreshold = 0;
}

// Loose files of the pack registry go through the framework from here on.
void installPackProvider() {
    AppState& state = appState();
    state.provider.Create();
    lfmReleasePacks();
    state.rootPackIndex = lfmRegistPack("");
    lfmRegistOverride(state.provider);
}

void loadResourcePacks(Config& config) {
    loadRequiredResource(u"res");
    if ((config.video.flags & 1) && config.video.mode.width >= kLargeResourceWidth) {
        _loadResource(u"resL");
    } else {
        config.resourceScale = _loadResource(u"resS") ? 2 : 1;
    }
}

// A second start of a running game ends without a box and without touching the running game's
// log; one line on standard error says which game holds the start and how to find it, and the
// log of this start (when it has one of its own, in another data folder) says why it ended.
void reportRunningGame(const Config& config) {
    char16_t line[kPelReportMaxText];
    const int process = pelMswWindowRunningProcess();
    if (process > 0) {
        pelSprintf(line, kPelReportMaxText,
                   u"\"%ls\" is already running as process %d: its window was raised and this "
                   u"start ends (a headless run has no window; \"kill %d\" ends it).",
                   config.gameTitle, process, process);
    } else {
        pelSprintf(line, kPelReportMaxText,
                   u"\"%ls\" is already running: its window was raised and this start ends.",
                   config.gameTitle);
    }
    pelReportDefaultSink(PEL_REPORT_ERROR, line);
    char16_t holder[32] = u"";
    if (process > 0) pelSprintf(holder, std::size(holder), u" as process %d", process);
    pelReport(PEL_REPORT_MESSAGE, u"Message: [%s] the start ends: another start is running%ls",
              "appInit", holder);
}

}  // namespace

bool appInit() {
    AppState& state = appState();
    connectWindowQueries();

    appStep("pelInitialize");
    pelFileRegisterModule();
    pelSpatialRegisterModule();
    kel::registerEngineModule();
    vor::registerEngineModule();
    pelInitialize();

    appStep("pelReportSetExitHook");
    pelReportLock();
    pelReportSetExitHook(appReportExitHook);
    pelReportUnlock();

    {
        const EarlyFatalReports early;
        appStep("loadResource system");
        loadRequiredResource(u"system");
        appStep("runBaseScript");
        runBaseScript();
    }

    appStep("setGameFloatMode");
    platform::os::setGameFloatMode();

    appStep("pelMswInitialize");
    pelImageInitialize();
    pelMswInitialize();
    pelMswSetLogLevel(PEL_REPORT_INFORMATION);
    pelReport(PEL_REPORT_INFORMATION, u"Information: [%s] This is logger of netsync", "appInit");

    appStep("pelD3d9Initialize");
    pelD3d9Initialize();
    pelDinput8Initialize();
    pelTimerInitialize();
    pelSocketInitialize();
    pelSpriteInitialize();

    platform::os::setProcessPriorityClass(platform::os::kHighPriorityClass);

    appStep("routeLibraryLog");
    routeLibraryLog();
    appStep("lfmRegistOverride");
    installPackProvider();

    appStep("l3dInit");
    l3dInit(pelD3d9Object());
    appStep("sprite2Init");
    sprite2Init();

    appStep("Config::init");
    // The settings dialog is the first window.
    requireDisplay();
    state.config = new Config;
    MswSettingsDialog settingsDialog;
    TcpUpdaterConnection updaterConnection;
    VersionCheckDialogs updaterDialogs;
    if (state.config->init(settingsDialog, &updaterConnection, &updaterDialogs) != 0) return false;

    appStep("loadResource res");
    loadResourcePacks(*state.config);

    appStep("pelMswWindowFindRunning");
    if (pelMswWindowFindRunning()) {
        reportRunningGame(*state.config);
        return false;
    }

    appStep("System::init");
    state.system = new System;
    state.system->init(*state.config);
    return true;
}
