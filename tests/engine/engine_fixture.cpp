/*
 * Implements the engine test fixture. It provides an event log joined into one string, a scripted
 * pacer and a logging session that add an entry per call, a clock whose fake time moves only on
 * the main thread, and a TestEngine that logs and hooks each update and draw. SetUp brings up the
 * application, packs, clock, window, report capture, image, sprite and timer systems, and writes
 * the shaders beside the program. TearDown stops any System and then undoes that set-up, largely
 * in reverse. startSystem builds a software Direct3D device whose memory presenter logs "P" and
 * keeps the frame, then a System over the fixture's config.
 */
#include "tests/engine/engine_fixture.h"

#include <chrono>

#include "foundation/pack/pack_registry.h"
#include "framework/image/image.h"
#include "framework/msw/msw.h"
#include "framework/sprite/sprite.h"
#include "framework/timer/timer.h"
#include "platform/d3d9/api/direct3d9.h"
#include "platform/d3d9/present/memory_presenter.h"
#include "render3d/device/adapters.h"
#include "render3d/device/window_client_size.h"
#include "render3d/diagnostics/diagnostics.h"
#include "tests/platform/d3d9/support/presented_frames.h"

namespace tessera::test {

using namespace platform::d3d9;

std::string EventLog::text() const {
    std::string joined;
    for (const std::string& entry : entries) {
        // A space goes only between entries, so an empty log gives "" and a single entry comes
        // back unchanged.
        if (!joined.empty()) joined += ' ';
        joined += entry;
    }
    return joined;
}

bool ScriptedPacer::step() {
    // Past the end of the script the answer is false; next_ still advances, and every call is
    // logged.
    const bool skip = next_ < steps.size() && steps[next_];
    ++next_;
    log_.add(skip ? "s1" : "s0");
    return skip;
}

bool LoggingNet::nextFrame() {
    const bool behindNow = FakeNet::nextFrame();
    log_.add(behindNow ? "n1" : "n0");
    return behindNow;
}

void MainThreadClock::sleep(uint32_t milliseconds) {
    // Only the thread that built the clock moves fake time. Others sleep for real, and a request
    // of zero becomes 1 ms.
    if (std::this_thread::get_id() == mainThread_)
        clock_.sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds ? milliseconds : 1));
}

TestEngine::~TestEngine() {
    if (deleted) *deleted = true;
}

void TestEngine::start() {
    Engine::start();
    if (onStart) onStart();
    if (exitInStart) requestExit();
}

void TestEngine::update() {
    // updates counts from 1 when the hook sees it. The base update runs after the hook, and the
    // exit request follows once updates reaches frames; with frames 3, for example, the third
    // update asks to exit.
    ++updates;
    log_.add("U");
    if (onUpdate) onUpdate(*this, updates);
    Engine::update();
    if (updates >= frames) requestExit();
}

void TestEngine::draw() {
    log_.add("D");
    if (onDraw) onDraw();
}

void TestEngine::drawSprites() {
    if (logSprites) log_.add("S");
    Engine::drawSprites();
}

void EngineTest::SetUp() {
    FrameworkFiles::SetUp();
    // The renderer's shader set is read beside the program through the foundation's packs.
    ASSERT_TRUE(application_.Init(nullptr, 10));
    mirel::DApplication::SetCurrent(&application_);
    lfmReleasePacks();
    platform::os::setClock(&clock_);
    pelMswInitialize();
    capture_.emplace();
    pelImageInitialize();
    pelSpriteInitialize();
    pelTimerInitialize();
    writeBesideExecutable("sys/renderer.csa", builtShaderArchive());
    // The screen post effects read their shaders beside the program too.
    for (const BuiltFile& shader : builtPostEffectShaders())
        writeBesideExecutable(shader.path, shader.bytes);
    config_.video.mode.width = 160;
    config_.video.mode.height = 120;
    // The headless window's client area: the configured window size.
    l3dSetClientSizeQuery([this](HWND, uint32_t& width, uint32_t& height) {
        width = config_.video.mode.width;
        height = config_.video.mode.height;
        return true;
    });
}

void EngineTest::TearDown() {
    stopSystem();
    l3dSetClientSizeQuery(nullptr);
    pelTimerFinalize();
    pelSpriteFinalize();
    capture_.reset();
    pelMswFinalize();
    lfmReleasePacks();
    mirel::DApplication::SetCurrent(nullptr);
    platform::os::setClock(nullptr);
    FrameworkFiles::TearDown();
}

System& EngineTest::startSystem(int32_t displayKind, bool withSession) {
    AdapterProfile profile = softwareAdapterProfile(0);
    // The failures object is held by shared pointer, so what a test injects through failures()
    // reaches the device built from this profile.
    failures_ = profile.failures;
    Direct3DConfig config;
    config.adapters = {profile};
    config.rasterThreads = rasterThreads_;
    config.makePresenter = [this](HWND) {
        return std::make_unique<MemoryPresenter>([this](const PresentedFrame& frame) {
            log_.add("P");
            presented_ = copyPresentedFrame(frame);
            if (onPresent_) onPresent_();
        });
    };
    IDirect3D9* direct3d = new IDirect3D9(std::move(config));
    l3dInit(direct3d);
    direct3d->Release();

    config_.video.mode.kind = displayKind;
    // Any kind but the window (2) takes a 640x480 mode. The window keeps the 160x120 from SetUp,
    // which the client-size query reports.
    if (displayKind != 2) {
        config_.video.mode.width = 640;
        config_.video.mode.height = 480;
    }
    std::unique_ptr<Net> net;
    if (withSession) {
        auto logging = std::make_unique<LoggingNet>(log_);
        // The raw pointer is taken before ownership moves into the System; stopSystem clears it
        // when the System goes.
        net_ = logging.get();
        net = std::move(logging);
    }
    system_ = std::make_unique<System>();
    system_->init(config_, std::move(net));
    // Cleared so that tests see only what follows start-up, not entries logged during
    // System::init.
    log_.entries.clear();
    return *system_;
}

void EngineTest::stopSystem() {
    system_.reset();
    net_ = nullptr;
    l3dTerm();
    l3dReleaseDirect3D();
}

std::unique_ptr<TestEngine> EngineTest::makeEngine(int frames) {
    auto engine = std::make_unique<TestEngine>(log_);
    engine->init(system_.get());
    engine->frames = frames;
    engine->setPacer(&pacer_);
    return engine;
}

void EngineTest::runEngine(std::unique_ptr<TestEngine> engine) {
    engine->run();
    // The engine is deleted right after its run, so destructor entries such as a post effect's
    // "fx:delete" are in the log before the test reads it.
    engine.reset();
}

void EngineTest::runFrame(Engine& engine) {
    // The loop's own order: update, then frame tasks, then drawing.
    engine.update();
    engine.runFrameTasks();
    engine.drawFrame();
}

bool EngineTest::reported(int level, const std::u16string& text) const {
    for (const auto& entry : ReportCapture::entries())
        if (entry.level == level && entry.text == text) return true;
    return false;
}

}  // namespace tessera::test
