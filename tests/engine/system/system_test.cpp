// System in a temporary home, headless: what init builds, the parameter file across runs, the
// adapter mapping, the close request and the network session's branches.
#include "engine/system/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/config/config.h"
#include "engine/script/script_vm.h"
#include "engine/system/system_input.h"
#include "foundation/DApplication.h"
#include "foundation/pack/pack_registry.h"
#include "framework/msw/msw.h"
#include "framework/msw/window.h"
#include "platform/d3d9/api/adapter_profile.h"
#include "platform/d3d9/api/direct3d9.h"
#include "platform/os/utf8.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/adapters.h"
#include "render3d/diagnostics/diagnostics.h"
#include "sound/BgmPlayer.h"
#include "tests/engine/system/fake_net.h"
#include "tests/framework/support/file_fixture.h"
#include "tests/framework/support/report_capture.h"
#include "tests/sound/sound_fixtures.h"
#include "tools/shasm/shader_assembler.h"
#include "tools/writers/dmf_writer.h"
#include "tools/writers/scrambled_fields.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

// One scrambled compiled shader.
std::string shaderMember(const char* text) {
    // Assembles the source text into shader tokens; a non-empty error fails the test, but the
    // function still goes on with whatever tokens came back.
    const tools::shasm::AssembleResult assembled = tools::shasm::assembleShader(text);
    EXPECT_TRUE(assembled.error.empty()) << assembled.error;
    // Each token is copied as four raw bytes in host order, so the string is exactly
    // tokens.size()*4 bytes long before scrambleFields rewrites it in place.
    std::string bytes(assembled.tokens.size() * 4, '\0');
    std::memcpy(bytes.data(), assembled.tokens.data(), bytes.size());
    tools::writers::scrambleFields(bytes);
    return bytes;
}

// "sys/renderer.csa" with one trivial shader for every member the renderer loads.
std::string rendererArchive() {
    // One vertex shader body is shared by every kind and variant pair, so the archive holds
    // kL3DShaderKinds*kL3DShaderVariants identical members plus the one pixel shader added after
    // the loops.
    const std::string vertex = shaderMember("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    std::vector<tools::writers::DmfMember> members;
    for (int32_t kind = 0; kind < kL3DShaderKinds; ++kind)
        for (int32_t variant = 0; variant < kL3DShaderVariants; ++variant)
            members.push_back({l3dShaderMemberName(kind, variant), vertex});
    members.push_back({"map3_psh", shaderMember("ps_2_0\ndcl v0\nmov oC0, v0\n")});
    return tools::writers::writeDmf(members);
}

// Each test starts with an initialised application, the renderer archive beside the executable, a
// report capture and a single software adapter; TearDown takes these down again.
class SystemTest : public FrameworkFiles {
protected:
    void SetUp() override {
        FrameworkFiles::SetUp();
        // Init must succeed before the application is made current; on failure the assertion ends
        // SetUp before SetCurrent runs.
        ASSERT_TRUE(application_.Init(nullptr, 10));
        mirel::DApplication::SetCurrent(&application_);
        lfmReleasePacks();
        // The archive is built once per process, but it is written beside the executable again for
        // every test, because a test may delete it (EveryResetBuildsAFreshRendererFromTheArchive
        // does).
        static const std::string archive = rendererArchive();
        writeBesideExecutable("sys/renderer.csa", archive);
        pelMswInitialize();
        capture_ = std::make_unique<ReportCapture>();
        // Kind 2 is the mode the tests expect to give a windowed device;
        // FatalErrorsInsideInitLeaveNoParameterFile switches it to 3 to make init fail.
        config_.video.mode = {2, 640, 480, 0};
        // Every test starts with one software adapter at ordinal 0; tests that need more call
        // startLibrary again before init.
        startLibrary({softwareAdapterProfile(0)});
    }
    // The System is reset first, so its destructor's reports, such as the parameter-file save,
    // still reach the capture and run before the 3D library is terminated.
    void TearDown() override {
        system_.reset();
        l3dTerm();
        l3dReleaseDirect3D();
        capture_.reset();
        pelMswFinalize();
        lfmReleasePacks();
        mirel::DApplication::SetCurrent(nullptr);
        FrameworkFiles::TearDown();
    }

    // Restarts the 3D library with the given adapter list; any earlier library state is terminated
    // first, so a second call in one test replaces the adapters.
    static void startLibrary(std::vector<AdapterProfile> profiles) {
        l3dTerm();
        l3dReleaseDirect3D();
        Direct3DConfig config;
        config.adapters = std::move(profiles);
        config.rasterThreads = 1;
        IDirect3D9* direct3d = new IDirect3D9(std::move(config));
        l3dInit(direct3d);
        // Drops this function's own reference once l3dInit has been handed the object.
        direct3d->Release();
    }

    // If init throws, system_ is already set, so a test can still read its flags and shut it down.
    System& init(std::unique_ptr<Net> net = nullptr) {
        system_ = std::make_unique<System>();
        system_->init(config_, std::move(net));
        return *system_;
    }
    // Ends the run as the shutdown does.
    void shutdown() { system_.reset(); }

    // The real path under the temporary home; System::parameterFilePath returns a virtual path
    // instead, while reports name this one.
    std::string parameterFile() const { return temp().path() + "/data/game.prm"; }
    // The parameter file as reports name it: its system path.
    std::u16string reportedParameterFile() const {
        return platform::os::utf8ToUtf16(parameterFile());
    }
    // Matches only on exact level and full text, so expected strings must include the level prefix
    // such as "Message: ".
    bool reported(int level, const std::u16string& text) const {
        for (const auto& entry : ReportCapture::entries())
            if (entry.level == level && entry.text == text) return true;
        return false;
    }
    // Reads back the adapter ordinal the System's device was created on, for the adapter-mapping
    // test.
    uint32_t createdOnAdapter() {
        D3DDEVICE_CREATION_PARAMETERS parameters{};
        system_->device().device()->GetCreationParameters(&parameters);
        return parameters.AdapterOrdinal;
    }

    mirel::DApplication application_;
    Config config_;
    std::unique_ptr<ReportCapture> capture_;
    std::unique_ptr<System> system_;
};

TEST_F(SystemTest, InitBuildsEverythingAndAFirstRunSavesEmptyParameters) {
    System& system = init();
    // After a plain init the flags hold exactly FlagInitialised and no other bit.
    EXPECT_EQ(system.flags(), System::FlagInitialised);
    EXPECT_EQ(system.config(), &config_);
    EXPECT_NE(system.vm(), nullptr);
    ASSERT_NE(system.window(), nullptr);
    ASSERT_NE(system.device().device(), nullptr);
    EXPECT_TRUE(system.device().windowed());
    ASSERT_TRUE(system.renderer());
    EXPECT_EQ(system.renderer()->device.Get(), &system.device());
    EXPECT_EQ(system.renderer()->soundManager.Get(), &system.soundManager());
    EXPECT_NE(system.input(), nullptr);
    // Without a network session only controller slot 0 exists; slots 1 to 3 are null.
    EXPECT_NE(system.controller(0), nullptr);
    for (uint32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(system.controller(slot), nullptr);
    EXPECT_EQ(system.net(), nullptr);
    // Each of the three sound-volume types starts at full volume, 1.0.
    for (uint32_t type = 0; type < 3; ++type) EXPECT_EQ(system.soundVolume(type), 1.0f);
    EXPECT_EQ(system.parameters().ints.size(), 0u);
    const std::u16string path = System::parameterFilePath();
    EXPECT_EQ(path, u"//<localappdata>/game.prm");
    // A first run with no parameter file reports it as missing and writes nothing during init.
    EXPECT_TRUE(reported(PEL_REPORT_MESSAGE, u"Message: [System::init] parameter file \"" +
                                                 reportedParameterFile() + u"\" isn't exist"));
    EXPECT_FALSE(std::filesystem::exists(parameterFile()));
    shutdown();
    EXPECT_TRUE(reported(PEL_REPORT_MESSAGE, u"Message: [System::~System] save parameter file"));
    // Shutdown saves the empty parameters as eight zero bytes.
    EXPECT_EQ(readFileBytes(parameterFile()), std::string(8, '\0'));
}

TEST_F(SystemTest, AFailedSaveIsReportedAndTheShutdownGoesOn) {
    init();
    // Creating a child folder makes the parameter file's path an existing directory, so the save
    // at shutdown cannot create the file.
    std::filesystem::create_directories(parameterFile() + "/in-the-way");
    shutdown();  // the fatal report must not escape the destructor
    // The failure shows up twice: a warning carrying the system error text, then the error report
    // from File::create.
    EXPECT_TRUE(reported(PEL_REPORT_WARNING, u"Warning: [File::create] \"" +
                                                 reportedParameterFile() +
                                                 u"\" cannot be written: Is a directory"));
    EXPECT_TRUE(reported(PEL_REPORT_ERROR, u"Error: [File::create] \"" + reportedParameterFile() +
                                               u"\"を開けません。"));
    EXPECT_TRUE(std::filesystem::is_directory(parameterFile()));
}

// A folder in place of the parameter file is named as one when the run starts, which goes on
// without parameters; only a missing file "isn't exist".
TEST_F(SystemTest, AFolderInPlaceOfTheParameterFileIsNamedAsOneAtLoad) {
    // The parameter file's path is made a directory before init, so the load meets a folder rather
    // than a missing file.
    std::filesystem::create_directories(parameterFile());
    init();
    EXPECT_TRUE(reported(PEL_REPORT_WARNING, u"Warning: [System::init] parameter file \"" +
                                                 reportedParameterFile() +
                                                 u"\" cannot be read: Is a directory"));
    for (const auto& entry : ReportCapture::entries())
        EXPECT_EQ(entry.text.find(u"isn't exist"), std::u16string::npos);
    EXPECT_EQ(system_->parameters().ints.size(), 0u);
}

TEST_F(SystemTest, ShutdownDeletesTheNextEngineThenTheCurrentOne) {
    struct Engine : EngineBase {
        Engine(std::vector<char>& order, char name) : order(order), name(name) {}
        ~Engine() override { order.push_back(name); }
        std::vector<char>& order;
        char name;
    };
    std::vector<char> order;
    System& system = init();
    // The System takes both raw pointers; each Engine appends its name to order when it is
    // deleted.
    system.setCurrentEngine(new Engine(order, 'c'));
    system.setNextEngine(new Engine(order, 'n'));
    shutdown();
    EXPECT_EQ(order, (std::vector<char>{'n', 'c'}));
}

TEST_F(SystemTest, ParametersComeBackInTheNextRun) {
    System& first = init();
    // ints grow to two entries with index 0 left at its default, which the next run reads back as
    // 0.
    first.resizeIntParams(2);
    first.parameters().ints[1] = -5;
    first.resizeStringParams(1);
    first.parameters().strings[0] = u"abc";
    shutdown();
    System& second = init();
    // The second init reports loading the file; the text is matched exactly as the System writes
    // it.
    EXPECT_TRUE(reported(PEL_REPORT_MESSAGE, u"Message: [System::init] load paramete file \"" +
                                                 reportedParameterFile() + u"\""));
    EXPECT_EQ(second.parameters().ints, (std::vector<int32_t>{0, -5}));
    EXPECT_EQ(second.parameters().strings, std::vector<std::u16string>{u"abc"});
}

TEST_F(SystemTest, FatalErrorsInsideInitLeaveNoParameterFile) {
    struct Case {
        uint32_t displayKind;
        uint32_t adapter;
        std::u16string error;
    };
    // Display kind 3 on adapter 0, and the windowed kind 2 on adapter 1, which the single-adapter
    // library lacks, each fail init with their own internal-error report.
    const Case cases[] = {
        {3, 0, u"Error: [System::init] 内部エラー(MSW->QN 3D変換 1)"},
        {2, 1, u"Error: [System::init] 内部エラー(MSW->QN 3D変換 0)"},
    };
    for (const Case& c : cases) {
        config_.video.mode.kind = c.displayKind;
        config_.video.adapter = c.adapter;
        // Cleared on each round, so a report left by the previous case cannot satisfy this case's
        // check.
        ReportCapture::entries().clear();
        EXPECT_THROW(init(), FatalReport);
        EXPECT_TRUE(reported(PEL_REPORT_ERROR, c.error));
        // system_ was assigned before System::init threw; its flags show init stopped before
        // marking itself initialised.
        EXPECT_EQ(system_->flags() & System::FlagInitialised, 0u);
        shutdown();
        // Destroying a System that never finished init writes no parameter file.
        EXPECT_FALSE(std::filesystem::exists(parameterFile()));
    }
}

TEST_F(SystemTest, TruncatedParameterFileIsFatalAndStaysAsItWas) {
    // Eight bytes the load cannot read through: a later File::readU32 fails and init throws.
    const std::string cut("\0\0\0\2\0\0\0\1", 8);
    temp().write("data/game.prm", cut);
    EXPECT_THROW(init(), FatalReport);
    EXPECT_TRUE(
        reported(PEL_REPORT_ERROR, u"Error: [File::readU32] ファイル操作でエラーが発生しました。"));
    shutdown();
    // After the fatal load, shutdown leaves the file byte for byte as it was instead of saving
    // over it.
    EXPECT_EQ(readFileBytes(parameterFile()), cut);
}

TEST_F(SystemTest, IdenticalAdaptersMapByTheirCount) {
    // With two identical software profiles, configured adapter 1 lands on ordinal 1.
    startLibrary({softwareAdapterProfile(0), softwareAdapterProfile(1)});
    config_.video.adapter = 1;
    init();
    EXPECT_EQ(createdOnAdapter(), 1u);
    shutdown();

    // Told apart by their identifiers: number 2 is the second of its kind.
    AdapterProfile other = softwareAdapterProfile(0);
    // Flipping the low 16 bits of Data1 gives the first adapter an identifier unlike the other
    // two, which stay identical to each other.
    other.identifier.DeviceIdentifier.Data1 ^= 0xFFFF;
    startLibrary({other, softwareAdapterProfile(1), softwareAdapterProfile(2)});
    config_.video.adapter = 2;
    init();
    EXPECT_EQ(createdOnAdapter(), 2u);
}

TEST_F(SystemTest, EveryResetBuildsAFreshRendererFromTheArchive) {
    System& system = init();
    // Holding a reference keeps the old renderer alive, so the new one can be compared with it and
    // its use count checked.
    const mirel::rcptr<L3DRenderer> first = system.renderer();
    system.resetRenderer();
    ASSERT_TRUE(system.renderer());
    EXPECT_NE(system.renderer(), first);
    // A count of 1 means only this test's first still refers to the old renderer.
    EXPECT_EQ(first.UseCount(), 1);  // the system let go of the old one

    // Without the archive on disk, the next reset cannot build a renderer and throws LExceptGame.
    std::filesystem::remove(executableFolder() + "/sys/renderer.csa");
    EXPECT_THROW(system.resetRenderer(), LExceptGame);
}

TEST_F(SystemTest, ARendererResetStopsTheMusic) {
    // A generated Ogg Vorbis file beside the executable gives the player something to stream.
    writeBesideExecutable("music/loop.ogg", makeOggVorbis(2, 22050, 4000));
    System& system = init();
    ASSERT_NE(system.bgmPlayer(), nullptr);
    // _GetStream is non-null while the player has a stream open, which makes it the check for
    // playing.
    system.bgmPlayer()->playIntroLoop(u"music/", nullptr, u"loop", true);
    ASSERT_TRUE(system.bgmPlayer()->_GetStream());
    system.resetRenderer();
    EXPECT_FALSE(system.bgmPlayer()->_GetStream());
    system.bgmPlayer()->playIntroLoop(u"music/", nullptr, u"loop", true);
    EXPECT_TRUE(system.bgmPlayer()->_GetStream());  // the shutdown stops it
}

TEST_F(SystemTest, WindowKindIgnoresTheSizeForTheDevice) {
    // A 1280x960 size under window kind 2 still gives a windowed device without the full-screen
    // flag.
    config_.video.mode.width = 1280;
    config_.video.mode.height = 960;
    System& system = init();
    EXPECT_TRUE(system.device().windowed());
    EXPECT_FALSE(system.device().flags() & L3DDevice::FlagFullScreen);
}

TEST_F(SystemTest, CloseRequestQuitsOfflineAndIsDroppedDuringANetworkGame) {
    System& offline = init();
    // A poll with no close request leaves quitRequested false.
    offline.pollInput();
    EXPECT_FALSE(offline.quitRequested());
    offline.window()->closeRequested = 1;
    offline.pollInput();
    EXPECT_TRUE(offline.quitRequested());
    // The poll consumes the request by setting closeRequested back to 0; the network case below
    // does the same.
    EXPECT_EQ(offline.window()->closeRequested, 0);
    shutdown();

    System& online = init(std::make_unique<FakeNet>());
    online.window()->closeRequested = 1;
    online.pollInput();
    // With a network session the request is cleared, but no quit follows.
    EXPECT_FALSE(online.quitRequested());
    EXPECT_EQ(online.window()->closeRequested, 0);
}

// A session reads the local input row until it ends (its thread's last tick may come as it
// closes); a round that a fatal error ends leaves it running until the System goes. The System
// ends it before the input goes.
TEST_F(SystemTest, TheSessionEndsBeforeTheInputItReads) {
    // Captures the local input row at its first close, whether the System's shutdown or its own
    // destructor calls it; the ended flag stops the second call from overwriting it.
    struct ReadingSession final : FakeNet {
        explicit ReadingSession(std::vector<float>& read) : read(read) {}
        ~ReadingSession() override { close(); }
        void close() override {
            if (ended) return;
            ended = true;
            read = localValues();
        }
        std::vector<float>& read;
        bool ended = false;
    };
    std::vector<float> read;
    init(std::make_unique<ReadingSession>(read));
    shutdown();
    // A non-empty row shows close ran while the input it reads still existed.
    EXPECT_FALSE(read.empty());
}

TEST_F(SystemTest, WithoutASessionFromTheCallerTheLobbysRecordsDecide) {
    // Started by the lobby, whose records describe no session (one player): offline play.
    int toGame[2], fromGame[2];
    ASSERT_EQ(pipe(toGame), 0);
    ASSERT_EQ(pipe(fromGame), 0);
    // The read end is non-blocking, so the final check sees "nothing sent" as a failed read
    // instead of hanging.
    fcntl(fromGame[0], F_SETFL, O_NONBLOCK);
    StartOptions options;
    options.mode = StartMode::Lounge;
    options.inputPipe = static_cast<uint32_t>(toGame[0]);
    options.outputPipe = static_cast<uint32_t>(fromGame[1]);
    ASSERT_TRUE(config_.applyStartOptions(options));
    // Two records: type 0 with payload 0, and type 1 whose payload[0] of 1 is the one-player case
    // that leads to offline play.
    for (uint32_t type : {0u, 1u}) {
        LoungeRecord record{};
        record.type = type;
        record.payload[0] = type == 1 ? 1 : 0;
        ASSERT_EQ(write(toGame[1], &record, sizeof record), static_cast<ssize_t>(sizeof record));
    }
    System& system = init();
    EXPECT_EQ(system.net(), nullptr);
    LoungeRecord left;
    EXPECT_FALSE(config_.readLoungeData(&left));          // both records were read
    // read returns -1 on the empty non-blocking pipe because the game wrote nothing.
    EXPECT_LT(read(fromGame[0], &left, sizeof left), 0);  // and nothing was answered
    shutdown();
    for (int fd : {toGame[0], toGame[1], fromGame[0], fromGame[1]}) close(fd);
}

TEST_F(SystemTest, NetworkSessionFeedsTheControllersAndTakesRowZero) {
    // A three-player session: slots 0 to 2 get controllers and slot 3 stays null.
    auto session = std::make_unique<FakeNet>(3);
    FakeNet& net = *session;
    // Player 2's value 4 set to 1.0 shows up as button 4 pressed on controller 2 after an update.
    net.players[2].values[4] = 1.0f;
    System& system = init(std::move(session));
    // The System gives the session a local row of 16 values.
    EXPECT_EQ(net.localCount, 16u);
    for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_NE(system.controller(slot), nullptr);
    EXPECT_EQ(system.controller(3), nullptr);
    pelControllerUpdate(system.controller(2));
    EXPECT_TRUE(system.controller(2)->flags[4] & PEL_CONTROLLER_PRESSED);

    system.input()->values()[0][3] = 0.5f;
    // Writes to row 0 of values() stay private until publishRow copies them to what the session
    // reads.
    EXPECT_EQ(net.localValues()[3], 0.0f) << "the session sees the row once it is published";
    system.input()->publishRow();
    EXPECT_EQ(net.localValues()[3], 0.5f);
    system.setNetReady();
    // Each setNetReady call reaches the session once.
    EXPECT_EQ(net.readyCalls, 1);
}

}  // namespace
}  // namespace tessera::test
