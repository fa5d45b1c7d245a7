// Message boxes drawn by the dialog toolkits: their controls and answers over the headless
// toolkit, and on a real display (the RealMessageBox tests, run under Xvfb by ctest) the
// Japanese text drawn as glyphs of the dialog font and the keyboard's answers.
#include "platform/window/message_box_dialog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/headless_dialog_toolkit.h"
#include "platform/window/message_box.h"
#include "platform/window/sdl_dialog_toolkit.h"
#include "tools/writers/png_writer.h"

namespace {

using namespace platform::window;

constexpr char16_t kUnopened[] =
    u"Error: [_loadResource] リソースファイル\"res.dat\"を開けませんでした。";

TEST(MessageBoxDialog, StyleChoosesTheIconAndButtonsAndCloseAnswersTheEscapeButton) {
    const struct {
        uint32_t style;
        DialogControlKind icon;
        std::vector<std::u16string> buttons;
        int closeAnswer;
    } cases[] = {
        {kMbOk | kMbIconError, DialogControlKind::ErrorIcon, {u"OK"}, kIdOk},
        {kMbOk | kMbIconWarning, DialogControlKind::WarningIcon, {u"OK"}, kIdOk},
        {kMbYesNo, DialogControlKind::Icon, {u"はい", u"いいえ"}, kIdNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HeadlessDialogToolkit toolkit(16);
        toolkit.then([&](HeadlessDialogToolkit& t) {
            const DialogWindow box = t.modalWindow();
            EXPECT_EQ(t.windowTitle(box), u"[Err] ");
            EXPECT_NE(t.nth(box, c.icon, 0), 0);
            const DialogControl label = t.nth(box, DialogControlKind::Label, 0);
            ASSERT_NE(label, 0);
            EXPECT_EQ(t.control(label)->text, kUnopened);
            std::vector<std::u16string> buttons;
            for (int i = 0; const DialogControl b = t.nth(box, DialogControlKind::Button, i); ++i)
                buttons.push_back(t.control(b)->text);
            EXPECT_EQ(buttons, c.buttons);
            // Everything lies inside the box.
            for (DialogControl id : t.controlsOf(box)) {
                const DialogRect& r = t.control(id)->rect;
                EXPECT_GE(r.x, 0);
                EXPECT_LE(r.x + r.width, t.windowWidth(box));
                EXPECT_LE(r.y + r.height, t.windowHeight(box));
            }
        });
        // The script runs out: the box is closed as by its close box.
        EXPECT_EQ(runMessageBoxDialog(toolkit, 0, kUnopened, u"[Err] ", c.style), c.closeAnswer);
        EXPECT_TRUE(toolkit.windows().empty());
    }
}

TEST(MessageBoxDialog, ButtonsAnswerAndTheOwnerWaitsMeanwhile) {
    for (const bool yes : {true, false}) {
        HeadlessDialogToolkit toolkit(16);
        struct : DialogEvents {
            void command(uint32_t, DialogControl) override {}
            void close() override {}
        } ownerEvents;
        const DialogWindow owner = toolkit.createWindow(u"owner", 200, 100, 0, &ownerEvents);
        toolkit.showWindow(owner, true);
        toolkit.then([&](HeadlessDialogToolkit& t) {
            EXPECT_FALSE(t.windowEnabled(owner));
            EXPECT_TRUE(t.click(t.find(t.modalWindow(), yes ? u"はい" : u"いいえ")));
        });
        EXPECT_EQ(runMessageBoxDialog(toolkit, owner, u"Q", u"C", kMbYesNo), yes ? kIdYes : kIdNo);
        EXPECT_TRUE(toolkit.windowEnabled(owner));
    }
}

TEST(MessageBoxDialog, LongLinesWrapInsideTheBox) {
    HeadlessDialogToolkit toolkit(16);
    const std::u16string text(100, u'あ');
    toolkit.then([&](HeadlessDialogToolkit& t) {
        const DialogControlState* label =
            t.control(t.nth(t.modalWindow(), DialogControlKind::Label, 0));
        ASSERT_NE(label, nullptr);
        const std::vector<std::u16string> lines = t.wrapLines(label->text, label->rect.width);
        EXPECT_EQ(lines.size(), 3u);  // forty units a line
        EXPECT_EQ(label->rect.height, 3 * t.unit());
    });
    EXPECT_EQ(runMessageBoxDialog(toolkit, 0, text, u"C", kMbOk), kIdOk);
}

// A termination signal while the box waits closes it, as the player's Escape would.
TEST(MessageBoxDialog, TerminationSignalClosesTheBox) {
    HeadlessDialogToolkit toolkit(16);
    toolkit.then([](HeadlessDialogToolkit&) { std::raise(SIGTERM); });
    // Were the signal not taken, the process would end here; the script has one step more.
    toolkit.then([](HeadlessDialogToolkit&) { ADD_FAILURE() << "the box stayed open"; });
    EXPECT_EQ(runMessageBoxDialog(toolkit, 0, u"Q", u"C", kMbYesNo), kIdNo);
}

// The window's first control of that kind (0 when it has none).
DialogControl firstOf(const DialogToolkit& t, DialogWindow window, DialogControlKind kind) {
    for (DialogControl id : t.controlsOf(window))
        if (t.control(id)->kind == kind) return id;
    return 0;
}

class RealMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        sdl = SdlDialogToolkit::open();
        if (sdl) return;
        const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
        if (required && std::string(required) == "1") FAIL() << "no display for the dialogs";
        GTEST_SKIP() << "no display";
    }

    std::unique_ptr<SdlDialogToolkit> sdl;
};

// The box's pixels hold the text's lines exactly as the dialog font draws them, with the ink of
// Japanese glyphs (missing glyphs, or text through core X fonts, would not match).
TEST_F(RealMessageBox, JapaneseTextIsDrawnWithTheDialogFontsGlyphs) {
    SdlDialogToolkit& t = *sdl;
    t.then([](SdlDialogToolkit& s) {
        // Answered first, so that a failed check below still ends the box's loop.
        s.pressKey(SDLK_RETURN);
        const DialogWindow box = s.modalWindow();
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = s.capture(box, width, height);
        ASSERT_EQ(width, s.windowWidth(box));
        const DialogRect r = s.control(firstOf(s, box, DialogControlKind::Label))->rect;
        // The lines drawn alone on the dialog's face.
        std::vector<uint32_t> expected(static_cast<size_t>(r.width) * r.height, 0xFFF0F0F0);
        int y = 0;
        for (const std::u16string& line : s.wrapLines(kUnopened, r.width)) {
            s.font().draw(expected, r.width, 0, y, line, 0x000000, 0, 0, r.width, r.height);
            y += s.unit();
        }
        size_t mismatched = 0, ink = 0;
        for (int row = 0; row < r.height; ++row) {
            for (int x = 0; x < r.width; ++x) {
                const uint32_t want = expected[static_cast<size_t>(row) * r.width + x];
                const uint32_t got = pixels[static_cast<size_t>(r.y + row) * width + r.x + x];
                mismatched += (want | 0xFF000000u) != (got | 0xFF000000u);
                ink += (got & 0xFF) < 0x60;
            }
        }
        EXPECT_EQ(mismatched, 0u);
        // About 50 characters: far more dark pixels than a line of empty boxes or dots leaves.
        EXPECT_GT(ink, 600u);
        // The error icon's red disc.
        const DialogRect icon = s.control(firstOf(s, box, DialogControlKind::ErrorIcon))->rect;
        const uint32_t centreLeft =
            pixels[static_cast<size_t>(icon.y + icon.height / 2) * width + icon.x + 2];
        EXPECT_EQ(centreLeft & 0xFFFFFF, 0xD83B01u);
        const char* folder = std::getenv("TESSERA_DIALOG_SHOTS");
        if (folder)
            tools::writers::writePng(std::string(folder) + "/message_box.png",
                                     static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     pixels);
    });
    EXPECT_EQ(runMessageBoxDialog(t, 0, kUnopened, u"[Err] ", kMbOk | kMbIconError), kIdOk);
}

TEST_F(RealMessageBox, KeyboardAnswersTheQuestion) {
    const struct {
        std::vector<SDL_Keycode> keys;
        int answer;
    } cases[] = {
        {{SDLK_RETURN}, kIdYes},
        {{SDLK_ESCAPE}, kIdNo},
        {{SDLK_RIGHT, SDLK_RETURN}, kIdNo},
        {{SDLK_TAB, SDLK_SPACE}, kIdNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        for (SDL_Keycode sym : c.keys) sdl->then([sym](SdlDialogToolkit& s) { s.pressKey(sym); });
        EXPECT_EQ(runMessageBoxDialog(*sdl, 0, u"つづけますか？", u"確認", kMbYesNo), c.answer);
    }
}

}  // namespace
