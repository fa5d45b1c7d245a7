// The settings dialog drawn on a real display (ctest runs these under Xvfb): injected mouse and
// key events accept, cancel and change a combo box, and every tab and sub-dialog is captured
// as a PNG (into TESSERA_DIALOG_SHOTS when set).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/config/d3d9_page.h"
#include "framework/config/dinput8_page.h"
#include "framework/input/dinput8.h"
#include "platform/input/fake_input_backend.h"
#include "platform/os/utf8.h"
#include "platform/window/dialog_font.h"
#include "platform/window/sdl_dialog_toolkit.h"
#include "tests/framework/config/config_fixture.h"
#include "tools/writers/png_writer.h"

namespace {

using namespace platform::window;

// Three sizes under mode kind 0 and the same three under kind 2; the combo steps below pick the
// second entry (1024 wide) and then the third (800 wide).
const PEL_D3D9_MODE kModes[] = {{0, 1280, 960, 0}, {0, 1024, 768, 0}, {0, 800, 600, 0},
                                {2, 1280, 960, 0}, {2, 1024, 768, 0}, {2, 800, 600, 0}};
// The count 6 must match the length of kModes.
const PEL_D3D9_REQUIREMENTS kVideo{kModes, 6, 1024, true};
// Five buttons, and only the last one is optional and analog.
const PEL_INPUT_BUTTON_DEF kButtons[] = {
    {u"上", PEL_INPUT_BUTTON_DIRECTION, 200},
    {u"下", PEL_INPUT_BUTTON_DIRECTION, 208},
    {u"決定", 0, 44},
    {u"キャンセル", 0, 45},
    {u"ダッシュ", PEL_INPUT_BUTTON_OPTIONAL | PEL_INPUT_BUTTON_ANALOG, 46}};
// Both layouts share kButtons, but the second takes only its first four, so it has no optional
// analog button.
const PEL_INPUT_TYPE kLayouts[] = {{u"標準", kButtons, 5}, {u"左手", kButtons, 4}};
// Both layouts are passed, with the count 2 matching the length of kLayouts.
const PEL_INPUT_REQUIREMENTS kInput{kLayouts, 2, 2};

// Runs the settings dialog through a real SDL toolkit, with software D3D9 adapters and a fake
// DirectInput pad. The video and controller pages are registered on the base fixture's dialog, and
// each test queues steps with then and hands the toolkit to pelMswConfigRunWith.
class RealDialog : public tessera::test::ConfigDialogTest {
protected:
    void SetUp() override {
        ConfigDialogTest::SetUp();
        // open gives nothing when no display can be opened, and the test is then skipped.
        sdl = SdlDialogToolkit::open();
        if (!sdl) {
            const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
            // With TESSERA_REQUIRE_DISPLAY set to "1", a missing display also records a failure,
            // so such a run cannot pass by skipping.
            if (required && std::string(required) == "1") ADD_FAILURE() << "no display";
            GTEST_SKIP() << "no display";
        }
        // Every Direct3DCreate9 call gets two software adapter profiles; the finalize/initialize
        // pair comes after the override, so initialization goes through it.
        platform::d3d9::setDirect3DCreate9Override([](platform::d3d9::UINT) {
            platform::d3d9::Direct3DConfig config;
            config.adapters = {platform::d3d9::softwareAdapterProfile(),
                               platform::d3d9::softwareAdapterProfile(1)};
            return new platform::d3d9::IDirect3D9(config);
        });
        pelD3d9Finalize();
        pelD3d9Initialize();
        // The fake is kept in a member because the override lambda captures this and reads the
        // fake on each call.
        fake = std::make_shared<platform::input::FakeInput>();
        fake->addPad({0x03, 1, 8}, u"テスト用パッド");
        platform::input::setDirectInput8CreateOverride([this](platform::input::DWORD) {
            return platform::input::createFakeDirectInput(fake);
        });
        pelDinput8Finalize();
        pelDinput8Initialize();
        dialog.reportHeader = u"Tessera test\r\n";
        // Video is added before input, so tab 1 is the video page and tab 2 the controller page,
        // with tab 0 the information page.
        pelD3d9ConfigAddPage(&video, &dialog, &kVideo);
        pelDinput8ConfigAddPage(&input, &dialog, &kInput);
    }
    // Each module is finalized before its override is cleared, and the toolkit closes before the
    // base fixture tears down.
    void TearDown() override {
        pelDinput8Finalize();
        platform::input::setDirectInput8CreateOverride(nullptr);
        pelD3d9Finalize();
        platform::d3d9::setDirect3DCreate9Override(nullptr);
        sdl.reset();
        ConfigDialogTest::TearDown();
    }

    // Captures the innermost window as "<name>.png"; checks it holds a drawn frame.
    void shot(SdlDialogToolkit& t, const std::string& name) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = t.capture(t.modalWindow(), width, height);
        // The capture must have the modal window's size, so a capture of some other window fails
        // here.
        ASSERT_EQ(width, t.windowWidth(t.modalWindow()));
        ASSERT_EQ(height, t.windowHeight(t.modalWindow()));
        // Text and frames make dark pixels on the light face.
        size_t dark = 0;
        // Only the lowest byte of each pixel is compared; more than 200 such pixels show that the
        // window was drawn and not left blank.
        for (uint32_t pixel : pixels) dark += (pixel & 0xFF) < 0x60;
        EXPECT_GT(dark, 200u) << name;
        // Without TESSERA_DIALOG_SHOTS the PNGs go to the fixture's temporary folder.
        const char* folder = std::getenv("TESSERA_DIALOG_SHOTS");
        const std::string path =
            (folder ? std::string(folder) : temp().path()) + "/" + name + ".png";
        EXPECT_TRUE(tools::writers::writePng(path, static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height), pixels));
    }

    // Queues a left press and release at window coordinates (x, y), addressed to the innermost
    // window's SDL id.
    static void clickAt(SdlDialogToolkit& t, int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = t.sdlWindowId(t.modalWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
        // The same event is reused, so only the type and state change between press and release.
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }
    static void click(SdlDialogToolkit& t, DialogControl control) {
        const DialogRect& r = t.control(control)->rect;
        // Aims at the horizontal middle and, through min(height, unit), at the first unit-high
        // line, so a tall control is hit in its top row; for example y 40, height 100 and unit 20
        // give 40 + 10 + 2 = 52.
        clickAt(t, r.x + r.width / 2, r.y + std::min(r.height, t.unit()) / 2 + 2);
    }
    // Returns the n-th (from 0) control of that kind in the modal window, or 0 when there are
    // fewer; seen++ runs only for matching kinds because && stops at a mismatch.
    static DialogControl nth(SdlDialogToolkit& t, DialogControlKind kind, int n) {
        int seen = 0;
        for (DialogControl id : t.controlsOf(t.modalWindow()))
            if (t.control(id)->kind == kind && seen++ == n) return id;
        return 0;
    }
    // Returns the first control of the modal window whose text equals text, or 0.
    static DialogControl withText(SdlDialogToolkit& t, std::u16string_view text) {
        for (DialogControl id : t.controlsOf(t.modalWindow()))
            if (t.control(id)->text == text) return id;
        return 0;
    }
    // The middle of tab `index` of the tab control.
    static void clickTab(SdlDialogToolkit& t, int index) {
        const DialogControlState* tab = t.control(nth(t, DialogControlKind::Tab, 0));
        int x = tab->rect.x + 2;
        // Each earlier tab is as wide as its label plus one unit; with labels 40 and 30 wide and
        // unit 16, tab 2 starts at rect.x + 2 + 56 + 46 = rect.x + 104 and is clicked at rect.x +
        // 110.
        for (int i = 0; i < index; ++i) x += t.font().width(tab->tabs[i]) + t.unit();
        clickAt(t, x + 6, tab->rect.y + t.unit() / 2 + 2);
    }

    std::unique_ptr<SdlDialogToolkit> sdl;
    std::shared_ptr<platform::input::FakeInput> fake;
    PEL_D3D9_SETTINGS video{};
    // Settings that the two pages write into; they are zeroed before the pages are added.
    PEL_INPUT_SETTINGS input{};
};

// Each queued step acts on the dialog as the previous step's events left it, so a step checks the
// result of the one before and then sends the next input.
TEST_F(RealDialog, TabsComboAndSubDialogsThenAccept) {
    SdlDialogToolkit& t = *sdl;
    // Shared by reference between steps, since the combo is found in one step and used in the next
    // two.
    DialogControl modeCombo = 0;
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_TRUE(t.control(nth(s, DialogControlKind::Report, 0))->visible);
        shot(s, "tab_information");
        clickTab(s, 1);
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_EQ(s.tabSelection(nth(s, DialogControlKind::Tab, 0)), 1);
        shot(s, "tab_video");
        // The second combo box of the video tab is the mode list.
        modeCombo = nth(s, DialogControlKind::Combo, 1);
        click(s, modeCombo);  // opens the list
    });
    t.then([&](SdlDialogToolkit& s) {
        shot(s, "tab_video_mode_list");
        const DialogRect& r = s.control(modeCombo)->rect;
        // The opened list starts one pixel below a box unit*14/8 high, and each item is unit + 2
        // high; with unit 16, the middle of item 1 is r.y + 28 + 1 + 18 + 8 = r.y + 55.
        const int box = s.unit() * 14 / 8;
        clickAt(s, r.x + 20, r.y + box + 1 + 1 * (s.unit() + 2) + s.unit() / 2);  // item 1
    });
    t.then([&](SdlDialogToolkit& s) {
        // Item 1 carries data 1 and takes its width from the second mode, 1024.
        EXPECT_EQ(s.comboSelectedData(modeCombo), 1);
        EXPECT_EQ(video.mode.width, 1024u);
        s.pressKey(SDLK_DOWN);  // the combo box kept the focus
    });
    t.then([&](SdlDialogToolkit& s) {
        // Down moved the selection to the next mode, which is 800 wide.
        EXPECT_EQ(video.mode.width, 800u);
        clickTab(s, 2);
    });
    t.then([&](SdlDialogToolkit& s) {
        shot(s, "tab_controller");
        click(s, nth(s, DialogControlKind::Button, 3));  // slot 1's "設定"
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_EQ(s.windowTitle(s.modalWindow()), u"コントローラ1の設定");
        shot(s, "slot_dialog");
        click(s, nth(s, DialogControlKind::Button, 0));  // the controller choice
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_EQ(s.windowTitle(s.modalWindow()), u"コントローラの設定");
        shot(s, "choice_dialog");
        // Escape closes only the choice dialog and leaves the slot dialog on top, as the next step
        // checks.
        s.pressKey(SDLK_ESCAPE);
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_EQ(s.windowTitle(s.modalWindow()), u"コントローラ1の設定");
        // Choose the layout "左手" through the type combo box's list.
        const DialogControl types = nth(s, DialogControlKind::Combo, 0);
        click(s, types);
    });
    t.then([&](SdlDialogToolkit& s) {
        // Looked up again because the previous step's local no longer exists.
        const DialogControl types = nth(s, DialogControlKind::Combo, 0);
        const DialogRect& r = s.control(types)->rect;
        const int box = s.unit() * 14 / 8;
        // The same item-1 position as in the mode list selects the layout "左手".
        clickAt(s, r.x + 20, r.y + box + 1 + 1 * (s.unit() + 2) + s.unit() / 2);
    });
    t.then([&](SdlDialogToolkit& s) {
        // After the four-button layout is chosen, the sixth button is hidden.
        EXPECT_FALSE(s.control(nth(s, DialogControlKind::Button, 5))->visible);
        shot(s, "slot_dialog_layout");
        click(s, withText(s, u"OK"));
    });
    t.then([&](SdlDialogToolkit& s) {
        // Slot 0 now holds layout 1.
        EXPECT_EQ(input.padTypes[0], 1u);
        // The keyboard's slot dialog and its key capture.
        click(s, nth(s, DialogControlKind::Button, 2));
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_EQ(s.windowTitle(s.modalWindow()), u"キーボードの設定");
        shot(s, "keyboard_dialog");
        click(s, nth(s, DialogControlKind::Button, 0));
    });
    t.then([&](SdlDialogToolkit& s) {
        shot(s, "key_capture_dialog");
        click(s, withText(s, u"キャンセル"));
    });
    // Escape leaves the keyboard dialog, and the last step accepts the main dialog with OK.
    t.then([&](SdlDialogToolkit& s) { s.pressKey(SDLK_ESCAPE); });
    t.then([&](SdlDialogToolkit& s) { click(s, withText(s, u"OK")); });

    // Accepting returns PEL_OK and writes the settings read below.
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, t), PEL_OK);
    EXPECT_EQ(setting(u"Config", u"videoWidth"), u"800");
    EXPECT_EQ(setting(u"Config", u"inputPad0Type"), u"(none)");  // no pad was chosen
    EXPECT_EQ(setting(u"Config", u"default"), u"1");
}

// Without its font the dialog cannot be drawn: the log and standard error name the font looked
// for, and the saved settings are taken as a run without a display takes them.
TEST_F(RealDialog, AMissingFontIsNamedAndTheSavedSettingsAreUsed) {
    const std::string missing = temp().file("no-such-font.ttf");
    // The font is searched for only in this missing file.
    setDialogFontFilesForTests({missing});
    // The saved settings hold mode kind 2 at 800 by 600, which the run must take as they are.
    writeSettings(
        "[Config]\r\ndefault=1\r\nvideoGuid=7e55e4a9_4c0fd3d9_115e319a_1602b7a\r\n"
        "videoColor=2\r\nvideoWidth=800\r\nvideoHeight=600\r\n");
    testing::internal::CaptureStderr();
    // The dialog cannot be drawn without its font, yet the saved settings are loaded and the
    // status is still PEL_OK.
    const PEL_STATUS status = pelMswConfigRun(&dialog, true);
    const std::string standardError = testing::internal::GetCapturedStderr();
    // The font list is restored before any assertion can return early.
    setDialogFontFilesForTests({});
    EXPECT_EQ(status, PEL_OK);
    EXPECT_EQ(video.mode.kind, 2u);
    EXPECT_EQ(video.mode.width, 800u);
    const std::string expected =
        "the settings dialog cannot be shown: the dialog font (IPA "
        "Gothic, \"IPAGothic:lang=ja\" through fontconfig) is missing: "
        "no file with Japanese glyphs among " +
        missing;
    EXPECT_NE(standardError.find(expected), std::string::npos) << standardError;
    const std::vector<std::u16string> logged = reports(PEL_REPORT_MESSAGE);
    // The same text reaches the log exactly once, as a message.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(platform::os::utf8ToUtf16(expected)), std::u16string::npos);
}

TEST_F(RealDialog, EscapeCancels) {
    SdlDialogToolkit& t = *sdl;
    t.then([&](SdlDialogToolkit& s) {
        clickTab(s, 1);
        // The third check box of the video tab.
        click(s, nth(s, DialogControlKind::Check, 2));
    });
    t.then([&](SdlDialogToolkit& s) {
        EXPECT_TRUE(s.control(nth(s, DialogControlKind::Check, 2))->checked);
        shot(s, "tab_video_checked");
        s.pressKey(SDLK_ESCAPE);
    });
    // Escape cancels, which gives PEL_E_IO and writes no settings.
    EXPECT_EQ(pelMswConfigRunWith(&dialog, true, t), PEL_E_IO);
    EXPECT_EQ(settings(), "");
}

}  // namespace
