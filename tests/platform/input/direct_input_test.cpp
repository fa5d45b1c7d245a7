// The DirectInput object and devices over scripted fake devices, and the headless object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/input/direct_input8.h"
#include "platform/input/fake_input_backend.h"

namespace {

using namespace platform::input;

// Two distinct window handles. The fixture focuses kWindow, and tests take the focus away by
// setting focusWindow to kOtherWindow.
HWND const kWindow = reinterpret_cast<HWND>(0x1000);
HWND const kOtherWindow = reinterpret_cast<HWND>(0x2000);

// A DirectInput object over fake devices, with the main window focused.
class FakeDirectInput : public ::testing::Test {
protected:
    // The focus is set before the object is created. The object is built over the shared input_,
    // so whatever a test changes in input_ later is seen by the object and its devices: pads added
    // after SetUp show up in enumeration, and key presses and focus moves show up in reads.
    void SetUp() override {
        input_->focusWindow = kWindow;
        directInput_ = createFakeDirectInput(input_);
    }
    // Only the DirectInput object is released here. Each test releases the devices it created.
    void TearDown() override { directInput_->Release(); }

    // The EXPECT records a failed creation without stopping the test, and the returned pointer is
    // then the one CreateDevice left, which is null in the failing cases shown below.
    IDirectInputDevice8* create(const GUID& guid) {
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(directInput_->CreateDevice(guid, &device), DI_OK);
        return device;
    }
    // A keyboard in the keyboard format at the nonexclusive foreground level, bound to kWindow and
    // not yet acquired. Its reads therefore depend on kWindow holding the focus.
    IDirectInputDevice8* keyboard() {
        IDirectInputDevice8* device = create(GUID_SysKeyboard);
        EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
                  DI_OK);
        return device;
    }
    // Opens the pad by its instance GUID in the joystick format at the exclusive foreground level,
    // and does not acquire it.
    IDirectInputDevice8* pad(const FakePad& fake) {
        IDirectInputDevice8* device = create(fake.description.instance);
        EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(kWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        return device;
    }

    // Shared with the object created in SetUp, so it is the single place tests use to script
    // devices, keys and focus.
    std::shared_ptr<FakeInput> input_ = std::make_shared<FakeInput>();
    IDirectInput8* directInput_ = nullptr;
};

// Runs without the fixture, through the ordinary creation path. The assertion stops the test
// unless headless mode is on, and every later check depends on that mode giving an object with no
// devices.
TEST(DirectInputCreation, VersionOverrideAndHeadlessObject) {
    ASSERT_STREQ(std::getenv("TESSERA_HEADLESS"), "1");
    IDirectInput8* directInput = nullptr;
    // Versions older and newer than the supported one are refused with two different errors. The
    // out pointer is left null in both cases.
    EXPECT_EQ(DirectInput8Create(0x0700, &directInput), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(0x0900, &directInput), DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(directInput, nullptr);

    // Headless: an object without devices.
    ASSERT_EQ(DirectInput8Create(DIRECTINPUT_VERSION, &directInput), DI_OK);
    // Counts the callbacks. A headless object must enumerate no game controllers.
    int pads = 0;
    EXPECT_EQ(directInput->EnumDevices(
                  DI8DEVCLASS_GAMECTRL,
                  [](const DIDEVICEINSTANCEW*, void* count) {
                      ++*static_cast<int*>(count);
                      return DIENUM_CONTINUE;
                  },
                  &pads, DIEDFL_ATTACHEDONLY),
              DI_OK);
    EXPECT_EQ(pads, 0);
    IDirectInputDevice8* device = nullptr;
    // Even the system keyboard cannot be created headless, and the out pointer stays null.
    EXPECT_EQ(directInput->CreateDevice(GUID_SysKeyboard, &device), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    directInput->Release();

    // A test decides what creation returns; null stands for a missing DirectInput.
    setDirectInput8CreateOverride([](DWORD) { return nullptr; });
    // An override that returns null makes creation fail. Only that the HRESULT is a failure is
    // checked, not which code it is, and the out pointer stays null.
    EXPECT_TRUE(FAILED(DirectInput8Create(DIRECTINPUT_VERSION, &directInput)));
    EXPECT_EQ(directInput, nullptr);
    auto fake = std::make_shared<FakeInput>();
    // The override captures the FakeInput by shared pointer, so the fake outlives this statement.
    // The DWORD it receives is ignored.
    setDirectInput8CreateOverride([fake](DWORD) { return createFakeDirectInput(fake); });
    ASSERT_EQ(DirectInput8Create(DIRECTINPUT_VERSION, &directInput), DI_OK);
    ASSERT_EQ(directInput->CreateDevice(GUID_SysKeyboard, &device), DI_OK);
    device->Release();
    directInput->Release();
    // An empty function removes the override, so creation in later tests takes the normal path
    // again.
    setDirectInput8CreateOverride({});
}

TEST_F(FakeDirectInput, EnumeratesPadsWithTheirNamesAndStopsWhenAsked) {
    // addPad takes an axis bit mask, a hat count, a button count and an optional name. Pads
    // enumerate in the order they were added, which the check against pads[0] relies on.
    input_->addPad({0b11, 0, 4}, u"パッドA");
    input_->addPad({0b11, 1, 8}, u"Pad B");
    std::vector<DIDEVICEINSTANCEW> seen;
    // A lambda without captures converts to the plain callback pointer EnumDevices takes. Each
    // instance is copied because the pointer is only valid during the call.
    auto collect = [](const DIDEVICEINSTANCEW* instance, void* out) {
        static_cast<std::vector<DIDEVICEINSTANCEW>*>(out)->push_back(*instance);
        return DIENUM_CONTINUE;
    };
    ASSERT_EQ(directInput_->EnumDevices(DI8DEVCLASS_GAMECTRL, collect, &seen, DIEDFL_ATTACHEDONLY),
              DI_OK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].guidInstance, input_->pads[0].description.instance);
    // The name given to addPad appears as the instance name, and the next check shows it as the
    // product name too.
    EXPECT_EQ(std::u16string(seen[0].tszInstanceName), u"パッドA");
    EXPECT_EQ(std::u16string(seen[1].tszProductName), u"Pad B");
    EXPECT_EQ(seen[1].dwDevType, DI8DEVTYPE_JOYSTICK);

    int calls = 0;
    // This callback returns DIENUM_STOP, so enumeration ends after the first of the two attached
    // pads.
    directInput_->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](const DIDEVICEINSTANCEW*, void* count) {
            ++*static_cast<int*>(count);
            return DIENUM_STOP;
        },
        &calls, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(calls, 1);
}

// A keyboard or pad whose backend refuses to open is reported exactly like a GUID no device has:
// DIERR_DEVICENOTREG. The out pointer stays null through all three calls.
TEST_F(FakeDirectInput, CreationFailsForMissingOrRefusingDevices) {
    FakePad& refusing = input_->addPad({1, 0, 1});
    refusing.opens = false;
    input_->keyboardOpens = false;
    IDirectInputDevice8* device = nullptr;
    EXPECT_EQ(directInput_->CreateDevice(GUID_SysKeyboard, &device), DIERR_DEVICENOTREG);
    EXPECT_EQ(directInput_->CreateDevice(refusing.description.instance, &device),
              DIERR_DEVICENOTREG);
    EXPECT_EQ(directInput_->CreateDevice(GUID{99, 0, 0, {}}, &device), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
}

TEST_F(FakeDirectInput, DataFormatAndCooperativeLevelAreChecked) {
    IDirectInputDevice8* device = create(GUID_SysKeyboard);
    // A keyboard device accepts only the keyboard format, so the joystick format is a parameter
    // error.
    EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
    EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    struct Case {
        HWND window;
        DWORD flags;
        HRESULT result;
    };
    // A null window is accepted only together with the background flag. Exactly one of exclusive
    // and nonexclusive, and exactly one of foreground and background, must be given, as the last
    // three rows show.
    const Case cases[] = {
        {kWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DI_OK},
        {kWindow, DISCL_EXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {kWindow, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {kWindow, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_EXCLUSIVE, DIERR_INVALIDPARAM},
        {kWindow, DISCL_EXCLUSIVE, DIERR_INVALIDPARAM},
    };
    // Every row is applied to the same unacquired device. The flags are streamed so that a failing
    // row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(device->SetCooperativeLevel(c.window, c.flags), c.result) << c.flags;
    ASSERT_EQ(device->Acquire(), DI_OK);
    // A second Acquire changes nothing and says so. While the device is acquired, both the format
    // and the level are locked.
    EXPECT_EQ(device->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(device->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_ACQUIRED);
    EXPECT_EQ(device->Unacquire(), DI_OK);
    // Unacquire behaves the same way: the second call is DI_NOEFFECT.
    EXPECT_EQ(device->Unacquire(), DI_NOEFFECT);
    device->Release();
}

TEST_F(FakeDirectInput, ForegroundReadsFailWithoutFocus) {
    // Key 30 is "A" in the key table below. Codes 0 and 0x54 have no table entry, so setting them
    // shows that a read copies only the codes the table knows.
    input_->keys[30] = 0x80;
    input_->keys[0] = 0x80;     // no key has code 0
    input_->keys[0x54] = 0x80;  // nor 0x54
    IDirectInputDevice8* device = keyboard();
    BYTE keys[256] = {};
    // A read before Acquire is refused as not acquired.
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // Polling a keyboard does nothing and reports DI_NOEFFECT, whereas pads answer DI_OK.
    EXPECT_EQ(device->Poll(), DI_NOEFFECT);
    // A 255-byte buffer is refused for the 256-byte keyboard format.
    EXPECT_EQ(device->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[30], 0x80);
    // Key 44 was never set, so it reads up.
    EXPECT_EQ(keys[44], 0);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[0x54], 0);

    // Another window takes the focus: the device loses its acquisition and cannot get it back
    // until the focus returns.
    input_->focusWindow = kOtherWindow;
    // The first read after the focus moves reports the loss and drops the acquisition. The second
    // read then sees a device that is simply not acquired.
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    // Acquiring again while another window holds the focus is refused as DIERR_OTHERAPPHASPRIO.
    EXPECT_EQ(device->Acquire(), DIERR_OTHERAPPHASPRIO);
    input_->focusWindow = kWindow;
    EXPECT_EQ(device->Acquire(), DI_OK);
    device->Release();

    // A background device reads whatever window has the focus.
    input_->focusWindow = nullptr;
    IDirectInputDevice8* background = create(GUID_SysKeyboard);
    background->SetDataFormat(&c_dfDIKeyboard);
    background->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    // The format and level results are not checked here. DI_OK still shows the format took, since
    // Acquire without a format is DIERR_INVALIDPARAM.
    ASSERT_EQ(background->Acquire(), DI_OK);
    EXPECT_EQ(background->GetDeviceState(sizeof keys, keys), DI_OK);
    background->Release();
}

TEST_F(FakeDirectInput, PadStateShowsOnlyTheObjectsThePadHas) {
    // X, Y and Rx; two hats; three buttons.
    FakePad& fake = input_->addPad({0b1011, 2, 3});
    // Axis values lie in -32768..32767 and pass through unchanged for the axes the pad has.
    fake.state.lX = -32768;
    fake.state.lY = 1234;
    fake.state.lZ = 555;  // the pad has no Z axis
    fake.state.lRx = 32767;
    fake.state.rgdwPOV[1] = 9000;
    fake.state.rgdwPOV[2] = 0;  // beyond the pad's hats
    fake.state.rgbButtons[2] = 0x80;
    fake.state.rgbButtons[3] = 0x80;  // beyond the pad's buttons
    IDirectInputDevice8* device = pad(fake);
    // cooperativeLevel() returns the flags stored by SetCooperativeLevel.
    EXPECT_EQ(device->cooperativeLevel(), DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_EQ(device->Acquire(), DI_OK);
    // For a pad, Poll reaches the fake, which counts it in polls.
    EXPECT_EQ(device->Poll(), DI_OK);
    EXPECT_EQ(fake.polls, 1);
    DIJOYSTATE state;
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, -32768);
    EXPECT_EQ(state.lY, 1234);
    // Z reads 0 despite the 555 set above, an absent hat reads kPovCentred and an absent button
    // reads 0: objects beyond the pad's shape are blanked, not copied.
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.lRx, 32767);
    EXPECT_EQ(state.rgdwPOV[0], kPovCentred);
    EXPECT_EQ(state.rgdwPOV[1], 9000u);
    EXPECT_EQ(state.rgdwPOV[2], kPovCentred);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[3], 0);
    device->Release();
}

TEST_F(FakeDirectInput, CapabilitiesAndObjectsDescribeThePad) {
    // Bit n of the mask selects the nth DIJOYSTATE axis in the order X, Y, Z, Rx, Ry, Rz. 0b100101
    // sets bits 0, 2 and 5, which are X, Z and Rz.
    FakePad& fake = input_->addPad({0b100101, 1, 2});  // X, Z, Rz
    IDirectInputDevice8* device = pad(fake);
    DIDEVCAPS caps{};
    // dwSize must be filled in first, so a zeroed struct is refused.
    EXPECT_EQ(device->GetCapabilities(&caps), DIERR_INVALIDPARAM);
    caps.dwSize = sizeof caps;
    ASSERT_EQ(device->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_EQ(caps.dwButtons, 2u);
    // Other flag bits may be set. Only DIDC_ATTACHED is checked.
    EXPECT_EQ(caps.dwFlags & DIDC_ATTACHED, DIDC_ATTACHED);

    struct Seen {
        GUID kind;
        DWORD offset;
        DWORD type;
    };
    auto collect = [](const DIDEVICEOBJECTINSTANCEW* object, void* out) {
        static_cast<std::vector<Seen>*>(out)->push_back(
            {object->guidType, object->dwOfs, object->dwType});
        return DIENUM_CONTINUE;
    };
    std::vector<Seen> all;
    ASSERT_EQ(device->EnumObjects(collect, &all, DIDFT_ALL), DI_OK);
    // Objects come in DIJOYSTATE order at their byte offsets. X is at 0, Z at 8 and Rz at 20, four
    // bytes per LONG axis. The hat is at 32, where rgdwPOV starts, and the buttons are at 48 and
    // 49, one byte each.
    const std::vector<std::pair<const GUID*, DWORD>> expected = {
        {&GUID_XAxis, 0}, {&GUID_ZAxis, 8},   {&GUID_RzAxis, 20},
        {&GUID_POV, 32},  {&GUID_Button, 48}, {&GUID_Button, 49},
    };
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].kind, *expected[i].first) << i;
        EXPECT_EQ(all[i].offset, expected[i].second) << i;
    }
    // Instance numbers count only the objects present within each kind. Z is axis instance 1
    // because X, the only present axis before it, is 0, and the second button is button instance
    // 1.
    EXPECT_EQ(all[1].type, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(1));
    EXPECT_EQ(all[5].type, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(1));

    // Filters select by kind and combine with OR: 3 axes plus 2 buttons gives 5.
    const std::pair<DWORD, size_t> filters[] = {
        {DIDFT_AXIS, 3}, {DIDFT_POV, 1}, {DIDFT_BUTTON, 2}, {DIDFT_AXIS | DIDFT_BUTTON, 5}};
    for (const auto& [filter, count] : filters) {
        std::vector<Seen> some;
        device->EnumObjects(collect, &some, filter);
        EXPECT_EQ(some.size(), count) << filter;
    }
    device->Release();
}

TEST_F(FakeDirectInput, RangePropertyOfPresentAxesOnly) {
    FakePad& fake = input_->addPad({0b0011, 0, 0});  // X and Y
    FakePad& failing = input_->addPad({0b0011, 0, 0});
    // A pad of the same shape whose range query fails in the backend.
    failing.rangeFails = true;
    IDirectInputDevice8* device = pad(fake);
    IDirectInputDevice8* failingDevice = pad(failing);
    // Builds a by-offset header: dwSize is the whole DIPROPRANGE, dwHeaderSize is the header
    // alone, and dwObj is the DIJOYSTATE byte offset.
    auto range = [](IDirectInputDevice8* d, DWORD offset, DIPROPRANGE& out) {
        out = DIPROPRANGE{};
        out.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offset, DIPH_BYOFFSET};
        return d->GetProperty(DIPROP_RANGE, &out.diph);
    };
    DIPROPRANGE answer;
    // Offset 4 is lY, a present axis. Its range is the full signed 16-bit span.
    ASSERT_EQ(range(device, 4, answer), DI_OK);
    EXPECT_EQ(answer.lMin, -32768);
    EXPECT_EQ(answer.lMax, 32767);
    EXPECT_EQ(range(device, 8, answer), DIERR_OBJECTNOTFOUND);   // no Z axis
    EXPECT_EQ(range(device, 2, answer), DIERR_OBJECTNOTFOUND);   // not an axis offset
    EXPECT_EQ(range(device, 48, answer), DIERR_OBJECTNOTFOUND);  // a button
    // Only that the call fails is checked, not which error is returned.
    EXPECT_TRUE(FAILED(range(failingDevice, 0, answer)));
    // A dwSize covering only the header is too small for DIPROPRANGE, so it is refused.
    DIPROPHEADER wrongSize{sizeof(DIPROPHEADER), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET};
    EXPECT_EQ(device->GetProperty(DIPROP_RANGE, &wrongSize), DIERR_INVALIDPARAM);
    device->Release();
    failingDevice->Release();
}

TEST_F(FakeDirectInput, KeyNamesComeFromTheKeyTable) {
    IDirectInputDevice8* device = keyboard();
    struct Case {
        DWORD key;
        HRESULT result;
        const char16_t* name;
    };
    // Keys are addressed by their offset in the 256-byte keyboard state. Codes with no table entry
    // fail as object not found: 0, 0x54, and 300, which is beyond the state.
    const Case cases[] = {
        {30, DI_OK, u"A"},
        {0xC8, DI_OK, u"Up"},
        {0x1C, DI_OK, u"Return"},
        {0x01, DI_OK, u"Escape"},
        {0x54, DIERR_OBJECTNOTFOUND, nullptr},
        {0, DIERR_OBJECTNOTFOUND, nullptr},
        {300, DIERR_OBJECTNOTFOUND, nullptr},
    };
    for (const Case& c : cases) {
        DIPROPSTRING text{};
        text.diph = {sizeof(DIPROPSTRING), sizeof(DIPROPHEADER), c.key, DIPH_BYOFFSET};
        EXPECT_EQ(device->GetProperty(DIPROP_KEYNAME, &text.diph), c.result) << c.key;
        if (c.name) {
            EXPECT_EQ(std::u16string(text.wsz), c.name);
        }
    }
    DIPROPRANGE range{};
    range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET};
    // The keyboard has no range property at all. That is DIERR_UNSUPPORTED, not object not found.
    EXPECT_EQ(device->GetProperty(DIPROP_RANGE, &range.diph), DIERR_UNSUPPORTED);
    device->Release();
}

// What happens to one key, button or hat between two reads, and what the reads then show.
enum class Event { Press, Release };
// between[i] holds the events applied before read i, and down[i] holds what read i must show. The
// two have one entry per read.
struct TapCase {
    const char* name;
    std::vector<std::vector<Event>> between;  // the events before each read
    std::vector<bool> down;                   // what each read shows
};

// A press since the previous read shows as down for exactly one read, even if it was released
// before that read. A held input stays down, and several taps in one gap count once. For example,
// in the last row the release makes the second read up, and the tap after it makes the third read
// down.
const TapCase kTapCases[] = {
    {"tap between reads", {{Event::Press, Event::Release}, {}}, {true, false}},
    {"hold", {{Event::Press}, {}, {}, {Event::Release}}, {true, true, true, false}},
    {"two taps are one press",
     {{Event::Press, Event::Release, Event::Press, Event::Release}, {}},
     {true, false}},
    {"let go and tapped again while held",
     {{Event::Press}, {Event::Release, Event::Press, Event::Release}, {}},
     {true, true, false}},
    {"released, then tapped after a read",
     {{Event::Press}, {Event::Release}, {Event::Press, Event::Release}},
     {true, false, true}},
};

TEST_F(FakeDirectInput, PressesBetweenReadsReadOnceAsDown) {
    // No axes, one hat and four buttons, so kButton 3 is the last button.
    FakePad& fake = input_->addPad({0, 1, 4});
    IDirectInputDevice8* keys = keyboard();
    IDirectInputDevice8* pads = pad(fake);
    ASSERT_EQ(keys->Acquire(), DI_OK);
    ASSERT_EQ(pads->Acquire(), DI_OK);
    constexpr size_t kKey = 30, kButton = 3;
    // The cases run one after another on the same devices. Every case ends with a read that shows
    // up, so no latched press carries into the next case.
    for (const TapCase& c : kTapCases) {
        for (size_t read = 0; read < c.down.size(); ++read) {
            // Each event is applied to the key, the button and the hat together, so all three
            // paths are held to the same expectation. A press moves the hat to 27000 and a release
            // centres it.
            for (Event event : c.between[read]) {
                const bool press = event == Event::Press;
                press ? input_->pressKey(kKey) : input_->releaseKey(kKey);
                press ? fake.pressButton(kButton) : fake.releaseButton(kButton);
                fake.moveHat(0, press ? 27000 : kPovCentred);
            }
            BYTE keyState[256] = {};
            ASSERT_EQ(keys->GetDeviceState(sizeof keyState, keyState), DI_OK);
            DIJOYSTATE padState;
            ASSERT_EQ(pads->Poll(), DI_OK);
            ASSERT_EQ(pads->GetDeviceState(sizeof padState, &padState), DI_OK);
            const BYTE expected = c.down[read] ? 0x80 : 0;
            EXPECT_EQ(keyState[kKey], expected) << c.name << ", read " << read;
            // The neighbouring key and button must stay up, showing that a latched press marks
            // only its own index.
            EXPECT_EQ(keyState[kKey + 1], 0) << c.name << ", read " << read;
            EXPECT_EQ(padState.rgbButtons[kButton], expected) << c.name << ", read " << read;
            EXPECT_EQ(padState.rgbButtons[0], 0) << c.name << ", read " << read;
            EXPECT_EQ(padState.rgdwPOV[0], c.down[read] ? 27000u : kPovCentred)
                << c.name << ", read " << read;
        }
    }
    keys->Release();
    pads->Release();
}

TEST_F(FakeDirectInput, CentredHatReadsTheLastDirectionItLeftForOnce) {
    FakePad& fake = input_->addPad({0, 2, 0});
    IDirectInputDevice8* device = pad(fake);
    ASSERT_EQ(device->Acquire(), DI_OK);
    const auto read = [&] {
        DIJOYSTATE state;
        EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
        return std::pair(state.rgdwPOV[0], state.rgdwPOV[1]);
    };
    // Hat 0 goes up, then to 9000, then back to centre, all before any read. The first read shows
    // 9000, the last direction it left from, not the first one, and the read after that shows it
    // centred.
    fake.moveHat(0, 0);
    fake.moveHat(0, 9000);
    fake.moveHat(0, kPovCentred);
    EXPECT_EQ(read(), std::pair(DWORD{9000}, kPovCentred));
    EXPECT_EQ(read(), std::pair(kPovCentred, kPovCentred));
    // A hat held off the centre reads where it is now, not where it went before.
    fake.moveHat(1, 18000);
    fake.moveHat(1, 4500);
    EXPECT_EQ(read(), std::pair(kPovCentred, DWORD{4500}));
    EXPECT_EQ(read(), std::pair(kPovCentred, DWORD{4500}));
    device->Release();
}

}  // namespace
