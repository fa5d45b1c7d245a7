// The controller page with fake pads: automatic assignment and filling the required buttons,
// loading and saving the input keys, the slot dialog and its choice and capture dialogs driven
// by timer ticks, and the report's controller block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/config/dinput8_page.h"
#include "framework/input/dinput8.h"
#include "platform/input/fake_input_backend.h"
#include "tests/framework/config/config_fixture.h"

namespace {

using namespace platform::input;
using platform::window::DialogControlKind;
using platform::window::HeadlessDialogToolkit;

// Flag bits for a layout's logical buttons: optional buttons may go without a code, direction
// buttons are the layout's first four, and analog buttons may take an axis half as an analog
// input.
constexpr uint32_t kOptional = PEL_INPUT_BUTTON_OPTIONAL;
constexpr uint32_t kDirection = PEL_INPUT_BUTTON_DIRECTION;
constexpr uint32_t kAnalog = PEL_INPUT_BUTTON_ANALOG;

// Layout 0 has eight buttons: four required directions, required A and B, optional C that also
// allows analog, and optional D. The last number of each entry is its default keyboard code, which
// a slot with no saved key keeps.
const PEL_INPUT_BUTTON_DEF kStandardButtons[] = {{u"上", kDirection, 200},
                                                 {u"下", kDirection, 208},
                                                 {u"左", kDirection, 203},
                                                 {u"右", kDirection, 205},
                                                 {u"A", 0, 44},
                                                 {u"B", 0, 45},
                                                 {u"C", kOptional | kAnalog, 46},
                                                 {u"D", kOptional, 47}};
// Layout 1 has three required buttons and one optional; the counts in kInputLayouts must match
// these arrays' lengths.
const PEL_INPUT_BUTTON_DEF kSmallButtons[] = {
    {u"X", 0, 30}, {u"Y", 0, 31}, {u"Z", 0, 32}, {u"W", kOptional, 33}};
const PEL_INPUT_TYPE kInputLayouts[] = {{u"標準", kStandardButtons, 8}, {u"小", kSmallButtons, 4}};
// Every page in these tests is built from these requirements, so layout numbers 0 and 1 in the
// saved settings pick the arrays above.
const PEL_INPUT_REQUIREMENTS kInputRequirements{kInputLayouts, 2, 2};

// A pad with a stick (X, Y), one hat and four buttons.
const PadShape kStickPad{0x03, 1, 4};

// Runs the controller page inside the config dialog with a fake DirectInput whose pads and keys
// each test sets. The fixture's `settings` receives what the page loads and saves.
class ControllerPage : public tessera::test::ConfigDialogTest {
protected:
    void SetUp() override {
        ConfigDialogTest::SetUp();
        fake = std::make_shared<FakeInput>();
        // Installs the fake before any test step, so every page run starts with DirectInput
        // present unless a test swaps it out.
        useDirectInput(true);
    }
    void TearDown() override {
        // The module is shut down before the override is cleared, so nothing is left holding the
        // fake factory.
        pelDinput8Finalize();
        setDirectInput8CreateOverride(nullptr);
        ConfigDialogTest::TearDown();
    }

    // Swaps whether DirectInput is found. The module is finalized first and initialized only after
    // the new override is in place, so initialization sees the chosen factory; with `present`
    // false the factory yields null.
    void useDirectInput(bool present) {
        pelDinput8Finalize();
        setDirectInput8CreateOverride([this, present](DWORD) -> IDirectInput8* {
            return present ? createFakeDirectInput(fake) : nullptr;
        });
        pelDinput8Initialize();
    }

    // Each call adds a fresh page to the dialog and queues the steps in order. With no steps the
    // run flag is false, and the load-and-save tests still get PEL_OK and a written settings file
    // from it.
    PEL_STATUS run(std::vector<HeadlessDialogToolkit::Step> steps = {}) {
        pelDinput8ConfigAddPage(&settings, &dialog, &kInputRequirements);
        for (auto& step : steps) toolkit.then(step);
        return pelMswConfigRunWith(&dialog, !steps.empty(), toolkit);
    }

    // The controller block of the logged report.
    std::u16string controllerReport() const {
        // Only the last information report counts. With no report, or without the controller
        // marker in it, the text is "(none)", so a test comparing against a real block fails
        // instead of crashing.
        const std::vector<std::u16string> logged = reports(PEL_REPORT_INFORMATION);
        if (logged.empty()) return u"(none)";
        const size_t at = logged.back().find(u"-----\r\nController Setting");
        return at == std::u16string::npos ? u"(none)" : logged.back().substr(at);
    }
    // Counts reports rather than occurrences: a warning that names the text twice still adds one.
    size_t warnings(std::u16string_view text) const {
        size_t count = 0;
        for (const std::u16string& warning : reports(PEL_REPORT_WARNING))
            count += warning.find(text) != std::u16string::npos;
        return count;
    }

    // Steps of the user.
    static void showControllerTab(HeadlessDialogToolkit& t) {
        ASSERT_TRUE(t.selectTab(t.nth(t.modalWindow(), DialogControlKind::Tab, 0), 1));
    }
    // The page's "設定" buttons: the keyboard's (0) and the slots' (1, 2).
    static void openSlot(HeadlessDialogToolkit& t, int row) {
        // The slot buttons sit after the window's first two buttons, so row 0 is the keyboard, row
        // 1 is controller 1 and row 2 is controller 2.
        ASSERT_TRUE(t.click(t.nth(t.modalWindow(), DialogControlKind::Button, 2 + row)));
    }
    // In a pad's slot dialog: the controller button, and each logical button's row button.
    static PEL_MSW_CONTROL controllerButton(HeadlessDialogToolkit& t) {
        return t.nth(t.modalWindow(), DialogControlKind::Button, 0);
    }
    static PEL_MSW_CONTROL rowButton(HeadlessDialogToolkit& t, int button, bool pad = true) {
        // A pad's slot dialog has the controller button first, so its rows start at button 1; the
        // keyboard dialog has none and starts at 0. rowEdit uses the same offset for the edits.
        return t.nth(t.modalWindow(), DialogControlKind::Button, (pad ? 1 : 0) + button);
    }
    static PEL_MSW_CONTROL rowEdit(HeadlessDialogToolkit& t, int button, bool pad = true) {
        return t.nth(t.modalWindow(), DialogControlKind::Edit, (pad ? 1 : 0) + button);
    }
    static void clickText(HeadlessDialogToolkit& t, std::u16string_view text) {
        // On failure, prints the text's length rather than the UTF-16 text itself.
        ASSERT_TRUE(t.click(t.find(t.modalWindow(), text))) << "no " << text.size();
    }
    // Gives the innermost dialog the keyboard focus, so that its foreground devices read.
    HeadlessDialogToolkit::Step focus() {
        return [this](HeadlessDialogToolkit& t) {
            // The fake reads foreground devices only for the window stored here, so this step must
            // come right after a dialog opens and before its ticks.
            fake->focusWindow = t.nativeHandle(t.modalWindow());
        };
    }
    HeadlessDialogToolkit::Step click(std::u16string text) {
        return [text](HeadlessDialogToolkit& t) { clickText(t, text); };
    }
    HeadlessDialogToolkit::Step tick() {
        // A timer tick in which the open dialog polls the fake devices.
        return [](HeadlessDialogToolkit& t) { ASSERT_TRUE(t.tick(12345)); };
    }
    // Presses and releases a pad's button across two ticks.
    std::vector<HeadlessDialogToolkit::Step> pressButton(FakePad& pad, int button) {
        // The pad is captured by reference, so it must outlive the run. The press is seen on the
        // first tick and the release on the second, and the tests only check the dialogs after
        // both.
        return {[&pad, button](HeadlessDialogToolkit& t) {
                    pad.state.rgbButtons[button] = 0x80;
                    ASSERT_TRUE(t.tick(12345));
                },
                [&pad, button](HeadlessDialogToolkit& t) {
                    pad.state.rgbButtons[button] = 0;
                    ASSERT_TRUE(t.tick(12345));
                }};
    }

    // A page record outside the dialog, for the record operations.
    PEL_DINPUT8_PAGE page() {
        // The record has no dialog; it only points at the fixture's settings and copies the
        // requirements, which is all the automatic assignment and fill functions need.
        PEL_DINPUT8_PAGE record{};
        record.settings = &settings;
        record.requirements = kInputRequirements;
        return record;
    }

    // Shared with the factory lambda, so pads added after SetUp are seen by later page runs.
    std::shared_ptr<FakeInput> fake;
    PEL_INPUT_SETTINGS settings{};
};

// Adds steps such as pressButton's pair after the ones already queued, keeping their order.
void append(std::vector<HeadlessDialogToolkit::Step>& steps,
            std::vector<HeadlessDialogToolkit::Step> more) {
    steps.insert(steps.end(), more.begin(), more.end());
}

TEST_F(ControllerPage, AutomaticAssignment) {
    struct Case {
        const char* name;
        PadShape shape;
        uint32_t layout;
        std::vector<uint32_t> codes;
    };
    // Codes: axis a owns 2a+1 and 2a+2, the hats start at 13 with four each, and the buttons start
    // at 29. For the stick pad, up and down take 3 and 4 from axis 1, left and right take 1 and 2
    // from axis 0, and A to D take buttons 29 to 32; the hat stays unused.
    const Case cases[] = {
        // The arrow-key directions take the stick's halves, the required buttons the lowest
        // buttons, the optional ones what is left.
        {"stick", kStickPad, 0, {3, 4, 1, 2, 29, 30, 31, 32}},
        {"three axes pairs and no buttons", {0x07, 0, 0}, 0, {3, 4, 1, 2, 5, 6, 0, 0}},
        {"hat only", {0, 1, 4}, 0, {13, 14, 15, 16, 29, 30, 31, 32}},
        {"buttons only", {0, 0, 6}, 0, {29, 30, 31, 32, 33, 34, 0, 0}},
        // Too few objects: the optional buttons give theirs to the required ones.
        {"two buttons for four required", {0, 0, 2}, 1, {29, 30, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEL_DINPUT8_PAGE record = page();
        PEL_DINPUT8_DEVICE_ENTRY device{};
        // Marks present objects the same way: for kStickPad that is 1 to 4, 13 to 16 and 29 to 32.
        // With {0x07, 0, 0}, codes 5 and 6 are left for A and B, and C and D get 0.
        for (uint32_t axis = 0; axis < 6; ++axis)
            if (c.shape.hasAxis(axis))
                device.present[2 * axis + 1] = device.present[2 * axis + 2] = true;
        for (uint32_t d = 0; d < 4u * c.shape.hats; ++d) device.present[13 + d] = true;
        for (uint32_t b = 0; b < c.shape.buttons; ++b) device.present[29 + b] = true;
        PEL_DINPUT8_SLOT_DIALOG slot{};
        slot.page = &record;
        slot.slot = 1;
        slot.layout = c.layout;
        // Assigns into slot 1 of the slot dialog's own settings copy and uses the case's layout.
        // In the last case, layout 1 has three required buttons but only two buttons exist, so X
        // and Y get 29 and 30.
        pelDinput8ConfigAutoAssign(&slot, device);
        // Only as many codes are compared as the case lists: four for layout 1, eight for layout
        // 0.
        EXPECT_EQ(std::vector<uint32_t>(slot.settings.padButtons[1],
                                        slot.settings.padButtons[1] + c.codes.size()),
                  c.codes);
    }
}

TEST_F(ControllerPage, FillRequiredMovesTheLastOptionalCode) {
    struct Case {
        int32_t spared;
        std::vector<uint32_t> codes;  // of the eight buttons, before and after
        std::vector<uint32_t> filled;
    };
    // Empty required buttons take codes from the optional ones, the last first, and the spared
    // index is never taken from. With spared 7, D keeps 32, so A gets C's 31. In the last case C
    // is spared and D is empty, so nothing moves.
    const Case cases[] = {
        {-1, {3, 4, 1, 2, 0, 29, 31, 32}, {3, 4, 1, 2, 32, 29, 31, 0}},
        {7, {3, 4, 1, 2, 0, 29, 31, 32}, {3, 4, 1, 2, 31, 29, 0, 32}},
        // The last required button without a code is filled first.
        {-1, {3, 0, 1, 2, 0, 29, 31, 32}, {3, 31, 1, 2, 32, 29, 0, 0}},
        {6, {3, 4, 1, 2, 0, 29, 31, 0}, {3, 4, 1, 2, 0, 29, 31, 0}},
    };
    for (const Case& c : cases) {
        PEL_DINPUT8_PAGE record = page();
        PEL_DINPUT8_SLOT_DIALOG slot{};
        slot.page = &record;
        slot.slot = 0;
        std::copy(c.codes.begin(), c.codes.end(), slot.settings.padButtons[0]);
        // An analog flag on D is set, but only the codes are compared.
        slot.settings.padAnalog[0][7] = 1;
        pelDinput8ConfigFillRequired(&slot, c.spared);
        EXPECT_EQ(
            std::vector<uint32_t>(slot.settings.padButtons[0], slot.settings.padButtons[0] + 8),
            c.filled);
    }
}

TEST_F(ControllerPage, CodeTextsAndGuidText) {
    struct Case {
        uint32_t code;
        bool analog, capture;
        std::u16string text;
    };
    // Code texts: 1 to 12 are axis halves, 13 to 28 hat directions (16 of them), and 29 to 60
    // buttons (32 of them). 0 and 61 both read as none. Capture and analog change only the
    // wording.
    const Case cases[] = {{0, false, false, u"なし"},
                          {3, false, false, u"方向3"},
                          {3, true, true, u"方向ボタン3(アナログ)"},
                          {13, false, false, u"視点1"},
                          {28, false, true, u"視点ボタン16"},
                          {29, false, false, u"ボタン1"},
                          {60, false, true, u"ボタン32"},
                          {61, false, false, u"なし"}};
    for (const Case& c : cases) EXPECT_EQ(pelDinput8CodeText(c.code, c.analog, c.capture), c.text);

    const platform::input::GUID guid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The four parts are Data1, then Data3 above Data2, then bytes 0 to 3 and bytes 4 to 7, each
    // read little-endian. Each part is printed as hex without leading zeros, so bytes 1,2,3,4
    // print as 4030201.
    EXPECT_EQ(pelDinput8GuidText(guid), u"12345678_def09abc_4030201_8070605");
    platform::input::GUID parsed{};
    ASSERT_TRUE(pelDinput8ParseGuid(u"12345678_def09abc_4030201_8070605", &parsed));
    EXPECT_TRUE(parsed == guid);
    // These are rejected: an empty text, too few or too many parts, a part that is not hex, and
    // nine hex digits that exceed 32 bits.
    for (const char16_t* bad : {u"", u"1_2_3", u"1_2_3_4_5", u"1_2_3_x", u"123456789_0_0_0"})
        EXPECT_FALSE(pelDinput8ParseGuid(bad, &parsed));
}

TEST_F(ControllerPage, LoadAndSaveRoundTrip) {
    // Pad instances are matched by Data1, which the saved 1_0_0_0 and 2_0_0_0 name; pad two has a
    // hat and 12 buttons.
    fake->addPad(kStickPad, u"Pad one");
    fake->addPad({0, 1, 12}, u"Pad two");
    // Keyboard layout 1 with one key over 255 (its default stays); slot 0 plays pad 2 with
    // layout 1, slot 1 pad 1 with layout 0; an assignment with a code out of range.
    writeSettings(
        "[Config]\r\ndefault=1\r\ninputKeyType=1\r\ninputKey0=57\r\ninputKey1=300\r\n"
        "inputPad0Instance=2_0_0_0\r\ninputPad0Type=1\r\n"
        "inputPad1Instance=1_0_0_0\r\ninputPad1Type=0\r\n"
        "[configInputPadButtonSetting]\r\n"
        "guid0=2_0_0_0\r\ntype0=1\r\nbutton0_0=13\r\nbutton0_1=40\r\nbutton0_2=61\r\n"
        "guid1=1_0_0_0\r\ntype1=0\r\nbutton1_0=3\r\nbutton1_4=29\r\nbutton1_6=5\r\n"
        "buttonFlag1_6=1\r\nbuttonFlag1_7=1\r\n"
        "guid2=1_0_0_0\r\ntype2=1\r\nbutton2_0=31\r\n");
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(warnings(u"前回使用したコントローラ"), 0u);
    EXPECT_EQ(settings.keyboardType, 1u);
    EXPECT_EQ(settings.keyCodes[0], 57u);
    // 300 is out of range, so key 1 keeps layout 1's default 31, and key 2, never saved, keeps 32.
    EXPECT_EQ(settings.keyCodes[1], 31u);
    EXPECT_EQ(settings.keyCodes[2], 32u);
    EXPECT_EQ(settings.padFlags[0], 1u);
    EXPECT_EQ(settings.padInstances[0].Data1, 2u);
    EXPECT_EQ(settings.padTypes[0], 1u);
    // Slot 0 plays pad 2 with layout 1, so assignment entry 0 (guid 2, type 1) applies: 13 and 40
    // stay, and 61, past button 32, becomes 0.
    EXPECT_EQ(std::vector<uint32_t>(settings.padButtons[0], settings.padButtons[0] + 4),
              (std::vector<uint32_t>{13, 40, 0, 0}));
    EXPECT_EQ(settings.padFlags[1], 1u);
    EXPECT_EQ(settings.padButtons[1][6], 5u);
    EXPECT_EQ(settings.padAnalog[1][6], 1u);
    // A flag is read only for a button with a code.
    EXPECT_EQ(settings.padAnalog[1][7], 0u);
    // Copied so the reload can be compared byte for byte.
    const PEL_INPUT_SETTINGS first = settings;

    // Entry 2 names pad 1 with a layout no slot uses, yet it is written back. No fourth entry is
    // created.
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"guid3"), u"");
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"button2_0"), u"31");
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"button0_2"), u"0");
    EXPECT_EQ(setting(u"Config", u"inputPad1Instance"), u"1_0_0_0");
    EXPECT_EQ(setting(u"Config", u"inputKey1"), u"31");
    ASSERT_EQ(run(), PEL_OK);
    // The second run loads what the first saved; equal bytes show that the saving and loading give
    // back the same settings.
    EXPECT_EQ(std::memcmp(&first, &settings, sizeof settings), 0);
}

TEST_F(ControllerPage, MissingControllersWarnOnceAndLeaveTheSlotsEmpty) {
    fake->addPad(kStickPad, u"Pad one");
    writeSettings(
        "[Config]\r\ndefault=1\r\n"
        "inputPad0Instance=7_0_0_0\r\ninputPad0Type=0\r\n"
        "inputPad1Instance=8_0_0_0\r\ninputPad1Type=0\r\n"
        "inputPad2Instance=9_0_0_0\r\ninputPad2Type=0\r\n"
        "[configInputPadButtonSetting]\r\nguid0=7_0_0_0\r\ntype0=0\r\nbutton0_0=1\r\n");
    ASSERT_EQ(run(), PEL_OK);
    // Three slots name absent instances, yet the warning is logged once.
    EXPECT_EQ(warnings(u"Warning: [loadSetting] 前回使用したコントローラが見つかりませんでした。"),
              1u);
    // None of the three slots gets a controller, and the keys fall back to layout 0's defaults.
    EXPECT_EQ(settings.padFlags[0] | settings.padFlags[1] | settings.padFlags[2], 0u);
    EXPECT_EQ(settings.keyCodes[0], 200u);  // the defaults of layout 0
}

TEST_F(ControllerPage, ChoosingAControllerAssignsItAutomatically) {
    FakePad& pad = fake->addPad(kStickPad, u"Stick pad");
    std::vector<HeadlessDialogToolkit::Step> steps = {
        showControllerTab, [](HeadlessDialogToolkit& t) { openSlot(t, 1); },
        [](HeadlessDialogToolkit& t) {
            EXPECT_EQ(t.windowTitle(t.modalWindow()), u"コントローラ1の設定");
            // Required rows are marked with an asterisk; the optional C is not.
            EXPECT_EQ(t.control(rowButton(t, 0))->text, u"上*");
            EXPECT_EQ(t.control(rowButton(t, 6))->text, u"C");
            EXPECT_FALSE(t.control(rowButton(t, 0))->enabled);  // no controller yet
            ASSERT_TRUE(t.click(controllerButton(t)));
        },
        focus(),
        [](HeadlessDialogToolkit& t) {
            EXPECT_EQ(t.windowTitle(t.modalWindow()), u"コントローラの設定");
            EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text, u"なし");
        }};
    // Any button press on a pad picks that pad in the controller dialog.
    append(steps, pressButton(pad, 3));
    steps.push_back([](HeadlessDialogToolkit& t) {
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text,
                  u"Stick pad");
        clickText(t, u"OK");
    });
    steps.push_back([](HeadlessDialogToolkit& t) {
        // Automatic assignment ran on the choice: the stick's codes fill the rows as in
        // AutomaticAssignment.
        EXPECT_EQ(t.control(rowEdit(t, 0))->text, u"方向3");
        EXPECT_EQ(t.control(rowEdit(t, 4))->text, u"ボタン1");
        EXPECT_TRUE(t.control(rowButton(t, 6))->enabled);
        clickText(t, u"OK");
    });
    steps.push_back([&](HeadlessDialogToolkit& t) {
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 1))->text,
                  u"Stick pad");
        // The page's flag is already set while the page is still open, before its OK.
        EXPECT_EQ(settings.padFlags[0], 1u);
        clickText(t, u"OK");
    });
    ASSERT_EQ(run(steps), PEL_OK);
    EXPECT_EQ(std::vector<uint32_t>(settings.padButtons[0], settings.padButtons[0] + 8),
              (std::vector<uint32_t>{3, 4, 1, 2, 29, 30, 31, 32}));
    EXPECT_EQ(setting(u"Config", u"inputPad0Instance"), u"1_0_0_0");
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"guid0"), u"1_0_0_0");
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"button0_4"), u"29");
    // The devices went back to the dialog window after the choice.
    EXPECT_EQ(pad.polls > 0, true);
}

TEST_F(ControllerPage, CapturingAnotherButtonsCodeSwapsAndAnalogIsAsked) {
    FakePad& pad = fake->addPad(kStickPad, u"Stick pad");
    writeSettings(
        "[Config]\r\ndefault=1\r\ninputPad0Instance=1_0_0_0\r\ninputPad0Type=0\r\n"
        "[configInputPadButtonSetting]\r\nguid0=1_0_0_0\r\ntype0=0\r\nbutton0_0=3\r\n"
        "button0_1=4\r\nbutton0_2=1\r\nbutton0_3=2\r\nbutton0_4=29\r\nbutton0_5=30\r\n"
        "button0_6=31\r\nbutton0_7=32\r\n");
    // Every yes/no question during the run is answered Yes and recorded.
    toolkit.answerYesNo(true);
    std::vector<HeadlessDialogToolkit::Step> steps = {
        showControllerTab, [](HeadlessDialogToolkit& t) { openSlot(t, 1); },
        // A takes B's button.
        [](HeadlessDialogToolkit& t) { ASSERT_TRUE(t.click(rowButton(t, 4))); }, focus(),
        [](HeadlessDialogToolkit& t) {
            EXPECT_EQ(t.windowTitle(t.modalWindow()), u"ボタンの設定");
            // A required button's capture dialog offers no "don't use" choice; find returns 0 when
            // nothing matches.
            EXPECT_EQ(t.find(t.modalWindow(), u"このボタンを使わない"), 0);  // required
            EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text,
                      u"ボタン1");
        }};
    // Button index 1 is code 30, which B held; A's old 29 goes to B.
    append(steps, pressButton(pad, 1));
    steps.push_back([](HeadlessDialogToolkit& t) {
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text, u"ボタン2");
        clickText(t, u"OK");
    });
    // C (analog allowed) takes the stick's X+ half: asked, and answered Yes.
    steps.push_back([](HeadlessDialogToolkit& t) {
        // The swap is visible at once in the slot dialog: A shows 30 and B shows 29.
        EXPECT_EQ(t.control(rowEdit(t, 4))->text, u"ボタン2");
        EXPECT_EQ(t.control(rowEdit(t, 5))->text, u"ボタン1");
        ASSERT_TRUE(t.click(rowButton(t, 6)));
    });
    steps.push_back(focus());
    steps.push_back([&pad](HeadlessDialogToolkit& t) {
        EXPECT_NE(t.find(t.modalWindow(), u"このボタンを使わない"), 0);
        // Moving the stick to positive X is captured as code 2, which the right direction held.
        // C's old 31 goes to right, and the Yes answer sets C's analog flag.
        pad.state.lX = 30000;
        ASSERT_TRUE(t.tick(12345));
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text,
                  u"方向ボタン2");
        clickText(t, u"OK");
    });
    steps.push_back([](HeadlessDialogToolkit& t) {
        // C had 31, right (X+) gets it.
        EXPECT_EQ(t.control(rowEdit(t, 6))->text, u"方向2(アナログ)");
        EXPECT_EQ(t.control(rowEdit(t, 3))->text, u"ボタン3");
        clickText(t, u"OK");
    });
    steps.push_back(click(u"OK"));
    ASSERT_EQ(run(steps), PEL_OK);
    // Only one question was asked: the one for C, whose layout entry allows analog. A's capture
    // asked nothing.
    ASSERT_EQ(toolkit.questions().size(), 1u);
    EXPECT_EQ(toolkit.questions()[0].caption, u"ボタンの種類選択");
    EXPECT_EQ(toolkit.questions()[0].text.rfind(u"選んだボタンはアナログ対応ですか？\r\n", 0), 0u);
    // After both swaps, right holds 31, A 30, B 29 and C 2; D is unchanged.
    EXPECT_EQ(std::vector<uint32_t>(settings.padButtons[0], settings.padButtons[0] + 8),
              (std::vector<uint32_t>{3, 4, 1, 31, 30, 29, 2, 32}));
    EXPECT_EQ(settings.padAnalog[0][6], 1u);
    EXPECT_EQ(setting(u"configInputPadButtonSetting", u"buttonFlag0_6"), u"1");
}

TEST_F(ControllerPage, ChoosingForSlotTwoTheControllerOfSlotOneEmptiesSlotOne) {
    FakePad& pad = fake->addPad(kStickPad, u"Stick pad");
    writeSettings(
        "[Config]\r\ndefault=1\r\ninputPad0Instance=1_0_0_0\r\ninputPad0Type=0\r\n"
        "[configInputPadButtonSetting]\r\nguid0=1_0_0_0\r\ntype0=0\r\nbutton0_0=13\r\n");
    std::vector<HeadlessDialogToolkit::Step> steps = {
        showControllerTab, [](HeadlessDialogToolkit& t) { openSlot(t, 2); },
        [](HeadlessDialogToolkit& t) { ASSERT_TRUE(t.click(controllerButton(t))); }, focus()};
    // Picks the pad that slot 1 already holds, which moves it out of slot 1.
    append(steps, pressButton(pad, 0));
    steps.push_back(click(u"OK"));
    steps.push_back([](HeadlessDialogToolkit& t) {
        // The remembered assignment of the pad and layout came back.
        EXPECT_EQ(t.control(rowEdit(t, 0))->text, u"視点1");
        clickText(t, u"OK");
    });
    steps.push_back([](HeadlessDialogToolkit& t) {
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 1))->text, u"なし");
        EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 2))->text,
                  u"Stick pad");
        clickText(t, u"OK");
    });
    ASSERT_EQ(run(steps), PEL_OK);
    EXPECT_EQ(settings.padFlags[0], 0u);
    EXPECT_EQ(settings.padFlags[1], 1u);
    // A slot without a controller saves an empty instance rather than keeping the old one.
    EXPECT_EQ(setting(u"Config", u"inputPad0Instance"), u"");
    EXPECT_EQ(setting(u"Config", u"inputPad1Instance"), u"1_0_0_0");
}

TEST_F(ControllerPage, ControllerWithTooFewObjectsCannotBeChosen) {
    // Three buttons are fewer than layout 0's six required buttons.
    FakePad& pad = fake->addPad({0, 0, 3}, u"Three buttons");
    std::vector<HeadlessDialogToolkit::Step> steps = {
        showControllerTab, [](HeadlessDialogToolkit& t) { openSlot(t, 1); },
        [](HeadlessDialogToolkit& t) { ASSERT_TRUE(t.click(controllerButton(t))); }, focus()};
    append(steps, pressButton(pad, 2));
    steps.push_back([](HeadlessDialogToolkit& t) {
        EXPECT_NE(t.find(t.modalWindow(), u"現在設定されているコントローラ(ボタンが足りません)"),
                  0);
        // OK is disabled while the chosen pad lacks objects, so click reports failure.
        EXPECT_FALSE(t.click(t.find(t.modalWindow(), u"OK")));
        clickText(t, u"コントローラを使わない");
        // Choosing no controller makes OK usable again; the slot dialog is then cancelled, so slot
        // 1 stays empty.
        EXPECT_TRUE(t.click(t.find(t.modalWindow(), u"OK")));
    });
    steps.push_back(click(u"キャンセル"));
    steps.push_back(click(u"OK"));
    ASSERT_EQ(run(steps), PEL_OK);
    EXPECT_EQ(settings.padFlags[0], 0u);
}

TEST_F(ControllerPage, OptionalRowsNeedMoreObjectsThanRequiredButtons) {
    struct Case {
        uint8_t buttons;
        bool optionalEnabled;
    };
    // With three buttons the required rows use them all and the optional row stays disabled; a
    // fourth button enables it.
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        fake->pads.clear();
        fake->addPad({0, 0, c.buttons}, u"Pad");
        writeSettings(
            "[Config]\r\ndefault=1\r\ninputPad0Instance=1_0_0_0\r\ninputPad0Type=1\r\n"
            "[configInputPadButtonSetting]\r\nguid0=1_0_0_0\r\ntype0=1\r\nbutton0_0=29\r\n");
        std::vector<HeadlessDialogToolkit::Step> steps = {
            showControllerTab, [](HeadlessDialogToolkit& t) { openSlot(t, 1); },
            [&](HeadlessDialogToolkit& t) {
                // Layout "小": three required buttons and one optional; the rest hidden.
                EXPECT_TRUE(t.control(rowButton(t, 2))->enabled);
                // Rows past the layout's four buttons are hidden, not just disabled.
                EXPECT_EQ(t.control(rowButton(t, 3))->enabled, c.optionalEnabled);
                EXPECT_FALSE(t.control(rowButton(t, 4))->visible);
                clickText(t, u"キャンセル");
            },
            click(u"キャンセル")};
        // Cancelling both the slot dialog and the page's window makes the run return PEL_E_IO
        // instead of PEL_OK.
        EXPECT_EQ(run(steps), PEL_E_IO);
    }
}

TEST_F(ControllerPage, KeyboardSlotCapturesKeysAndOkZeroesKeysPastTheLayout) {
    // Layout "小" has four buttons; keys saved for more are dropped on OK.
    writeSettings(
        "[Config]\r\ndefault=1\r\ninputKeyType=1\r\ninputKey0=30\r\ninputKey1=31\r\n"
        "inputKey2=32\r\ninputKey3=33\r\ninputKey4=34\r\ninputKey9=35\r\n");
    std::vector<HeadlessDialogToolkit::Step> steps = {
        showControllerTab,
        [](HeadlessDialogToolkit& t) { openSlot(t, 0); },
        [](HeadlessDialogToolkit& t) {
            EXPECT_EQ(t.windowTitle(t.modalWindow()), u"キーボードの設定");
            EXPECT_EQ(t.control(rowEdit(t, 0, false))->text, u"A");
            ASSERT_TRUE(t.click(rowButton(t, 0, false)));
        },
        focus(),
        [this](HeadlessDialogToolkit& t) {
            fake->keys[32] = 0x80;  // D, held by button Z
            ASSERT_TRUE(t.tick(12345));
            EXPECT_EQ(t.control(t.nth(t.modalWindow(), DialogControlKind::Edit, 0))->text, u"D");
            clickText(t, u"OK");
        },
        [](HeadlessDialogToolkit& t) {
            // The captured key 32 was Z's, so Z takes X's old key 30.
            EXPECT_EQ(t.control(rowEdit(t, 0, false))->text, u"D");
            EXPECT_EQ(t.control(rowEdit(t, 2, false))->text, u"A");
            clickText(t, u"OK");
        },
        click(u"OK")};
    ASSERT_EQ(run(steps), PEL_OK);
    // Keys 4 and 9 lie past layout 1's four buttons and are saved as 0; the first four show the
    // swap.
    EXPECT_EQ(std::vector<uint32_t>(settings.keyCodes, settings.keyCodes + 10),
              (std::vector<uint32_t>{32, 31, 30, 33, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ControllerPage, ReportTexts) {
    fake->addPad({0, 0, 4}, u"Four buttons");
    writeSettings(
        "[Config]\r\ndefault=1\r\ninputKeyType=1\r\ninputPad1Instance=1_0_0_0\r\n"
        "inputPad1Type=1\r\n"
        "[configInputPadButtonSetting]\r\nguid0=1_0_0_0\r\ntype0=1\r\nbutton0_0=29\r\n"
        "button0_1=3\r\nbuttonFlag0_1=1\r\nbutton0_2=14\r\n");
    ASSERT_EQ(run(), PEL_OK);
    // The saved instance is in slot 1, so Controller1 is invalid and Controller2 reports. It uses
    // entry 0 because its guid and type match: 29 is button 1, 3 with its flag is analog, and 14
    // is the hat's second direction.
    EXPECT_EQ(controllerReport(),
              u"-----\r\nController Setting\r\n  Keyboard: \r\n    Type: 小\r\n"
              u"    X: A\r\n    Y: S\r\n    Z: D\r\n    W: F\r\n"
              u"  Controller1: \r\n    Invalid.\r\n"
              u"  Controller2: \r\n    Type: 小\r\n    Device: Four buttons\r\n"
              u"    X: ボタン1\r\n    Y: 方向3(アナログ)\r\n    Z: 視点2\r\n    W: なし\r\n\r\n");

    // Without DirectInput the same settings give a one-line block, and exactly one warning is
    // logged during initialization.
    useDirectInput(false);
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(controllerReport(),
              u"-----\r\nController Setting\r\n  DirectInput8が見つかりません。\r\n\r\n");
    EXPECT_EQ(warnings(u"Warning: [pluginOnInit] 使用可能なDirectInput8が見つかりません。"), 1u);
}

}  // namespace
