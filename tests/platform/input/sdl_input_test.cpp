// The SDL2 backend with SDL's virtual joysticks under the dummy video driver (no display, no
// keyboard focus: pad reads use the background level there). The focus tests need a display
// and run under Xvfb; elsewhere they are skipped unless TESSERA_REQUIRE_DISPLAY=1.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/direct_input8.h"
#include "platform/input/sdl_input_backend.h"

namespace {

using namespace platform::input;

// A virtual joystick's SDL description.
SDL_VirtualJoystickDesc virtualPad(SDL_JoystickType type, int axes, int hats, int buttons,
                                   const char* name) {
    // SDL_zero clears every field the helper does not set, such as callbacks and mappings. The
    // version field must match the header's for SDL_JoystickAttachVirtualEx to accept the struct.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nhats = static_cast<Uint16>(hats);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.name = name;
    return desc;
}

class SdlPads : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests need headless mode off, so that ordinary creation gives an SDL-backed
        // object.
        ASSERT_STREQ(std::getenv("TESSERA_HEADLESS"), "0");
        ASSERT_EQ(DirectInput8Create(DIRECTINPUT_VERSION, &directInput_), DI_OK);
    }
    // Handles are closed first. Virtual joysticks are then detached from the highest index down,
    // since detaching one shifts the indices above it. Devices in devices_ are released by
    // releaser_ when the fixture is destroyed, not here.
    void TearDown() override {
        for (SDL_Joystick* joystick : handles_) SDL_JoystickClose(joystick);
        for (int index = SDL_NumJoysticks() - 1; index >= 0; --index)
            if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
        if (directInput_) directInput_->Release();
    }

    // Attaches a virtual joystick; returns its SDL device index.
    int attach(const SDL_VirtualJoystickDesc& desc) {
        // SDL returns -1 on failure, and SDL_GetError explains why.
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    // The test's own handle on a virtual joystick, through which it sets the values.
    SDL_Joystick* handle(int index) {
        // The virtual setters need an open handle. It is kept in handles_ so TearDown closes it.
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr);
        handles_.push_back(joystick);
        return joystick;
    }
    // Lists the attached pads in enumeration order. open() indexes this list.
    std::vector<DIDEVICEINSTANCEW> pads() {
        std::vector<DIDEVICEINSTANCEW> seen;
        directInput_->EnumDevices(
            DI8DEVCLASS_GAMECTRL,
            [](const DIDEVICEINSTANCEW* instance, void* out) {
                static_cast<std::vector<DIDEVICEINSTANCEW>*>(out)->push_back(*instance);
                return DIENUM_CONTINUE;
            },
            &seen, DIEDFL_ATTACHEDONLY);
        return seen;
    }
    // The pad device of the nth attached pad, acquired at the background level.
    IDirectInputDevice8* open(size_t pad) {
        const std::vector<DIDEVICEINSTANCEW> all = pads();
        EXPECT_LT(pad, all.size());
        if (pad >= all.size()) return nullptr;
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(directInput_->CreateDevice(all[pad].guidInstance, &device), DI_OK);
        if (!device) return nullptr;
        EXPECT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        devices_.push_back(device);
        return device;
    }
    // The state is zero-initialised, so a failed read returns zeros along with the recorded
    // failure.
    static DIJOYSTATE read(IDirectInputDevice8* device) {
        DIJOYSTATE state{};
        EXPECT_EQ(device->Poll(), DI_OK);
        EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
        return state;
    }
    static DIDEVCAPS capabilities(IDirectInputDevice8* device) {
        DIDEVCAPS caps{};
        caps.dwSize = sizeof caps;
        EXPECT_EQ(device->GetCapabilities(&caps), DI_OK);
        return caps;
    }

    IDirectInput8* directInput_ = nullptr;
    std::vector<SDL_Joystick*> handles_;
    // Releases each recorded device when the fixture is destroyed. devices_ names its list, so
    // helpers and tests push into it directly.
    struct DeviceReleaser {
        std::vector<IDirectInputDevice8*> devices;
        ~DeviceReleaser() {
            for (IDirectInputDevice8* device : devices) device->Release();
        }
    };
    std::vector<IDirectInputDevice8*>& devices_ = releaser_.devices;
    DeviceReleaser releaser_;
};

TEST_F(SdlPads, JoystickAxesHatsAndButtonsReachTheState) {
    // Beyond six axes, four hats and 32 buttons nothing is shown.
    const int index = attach(virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 7, 5, 33, "Plain stick"));
    IDirectInputDevice8* device = open(0);
    ASSERT_NE(device, nullptr);
    const DIDEVCAPS caps = capabilities(device);
    // The low byte of dwDevType is the device type, and the higher bytes carry a subtype.
    EXPECT_EQ(caps.dwDevType & 0xFF, DI8DEVTYPE_JOYSTICK);
    EXPECT_EQ(caps.dwAxes, 6u);
    EXPECT_EQ(caps.dwPOVs, 4u);
    EXPECT_EQ(caps.dwButtons, 32u);
    EXPECT_EQ(std::u16string(pads()[0].tszProductName), u"Plain stick");

    SDL_Joystick* joystick = handle(index);
    // The seventh axis value, 5, is set but never shown: rglSlider[0] stays 0, so an extra axis is
    // not mapped to a slider.
    const Sint16 axes[7] = {-32768, -100, 0, 100, 20000, 32767, 5};
    for (int i = 0; i < 7; ++i) SDL_JoystickSetVirtualAxis(joystick, i, axes[i]);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualHat(joystick, 3, SDL_HAT_LEFT);
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 31, SDL_PRESSED);
    // Button 32 is the 33rd button, beyond the 32 shown.
    SDL_JoystickSetVirtualButton(joystick, 32, SDL_PRESSED);
    const DIJOYSTATE state = read(device);
    const LONG read[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    // The first six axes pass through unchanged.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(read[i], axes[i]) << i;
    EXPECT_EQ(state.rglSlider[0], 0);
    // Right-up reads 4500 and left reads 27000, while hat 1, which was never set, reads centred.
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], kPovCentred);
    EXPECT_EQ(state.rgdwPOV[3], 27000u);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[31], 0x80);
}

TEST_F(SdlPads, HatPositionsInHundredthsOfADegree) {
    const int index = attach(virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 1, 0, "Hat"));
    IDirectInputDevice8* device = open(0);
    ASSERT_NE(device, nullptr);
    SDL_Joystick* joystick = handle(index);
    // Directions run clockwise from up at 0, in steps of 4500 hundredths of a degree. Centred maps
    // to kPovCentred.
    const std::pair<Uint8, DWORD> cases[] = {
        {SDL_HAT_CENTERED, kPovCentred}, {SDL_HAT_UP, 0},
        {SDL_HAT_RIGHTUP, 4500},         {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_RIGHTDOWN, 13500},      {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},
        {SDL_HAT_LEFTUP, 31500},
    };
    for (const auto& [bits, pov] : cases) {
        SDL_JoystickSetVirtualHat(joystick, 0, bits);
        EXPECT_EQ(read(device).rgdwPOV[0], pov) << int(bits);
    }
}

TEST_F(SdlPads, AxisRestingAtAnEndReadsItsRestAsTheCentre) {
    const int index = attach(virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 0, 0, "Triggers"));
    // The axes' first values: Y rests at the low end, Z at the high end, X in the middle.
    {
        SDL_Joystick* first = SDL_JoystickOpen(index);
        ASSERT_NE(first, nullptr);
        SDL_JoystickSetVirtualAxis(first, 1, -32768);
        SDL_JoystickSetVirtualAxis(first, 2, 32767);
        SDL_JoystickClose(first);
    }
    IDirectInputDevice8* device = open(0);
    ASSERT_NE(device, nullptr);
    SDL_Joystick* joystick = handle(index);
    struct Case {
        Sint16 x, y, z;
        LONG readX, readY, readZ;
    };
    // An axis first seen at an end is rescaled so that its rest reads 0 and travel away from it
    // reads positive. Y resting at -32768 reads 32767 at 32767 and 16384 at 0. Z resting at 32767
    // reads 32767 at -32768 and 16383 at 0. X rested at 0, so 100 reads 100.
    const Case cases[] = {
        {0, -32768, 32767, 0, 0, 0},                    // at rest
        {-32768, 32767, -32768, -32768, 32767, 32767},  // full travel
        {100, 0, 0, 100, 16384, 16383},                 // half way
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(joystick, 0, c.x);
        SDL_JoystickSetVirtualAxis(joystick, 1, c.y);
        SDL_JoystickSetVirtualAxis(joystick, 2, c.z);
        const DIJOYSTATE state = read(device);
        EXPECT_EQ(state.lX, c.readX);
        EXPECT_EQ(state.lY, c.readY);
        EXPECT_EQ(state.lZ, c.readZ);
    }
}

TEST_F(SdlPads, GameControllerTakesTheFixedShape) {
    // SDL's virtual controller: axes left X/Y, right X/Y, left and right trigger; buttons A, B,
    // X, Y, back, guide, start, left stick, right stick, left and right shoulder, then the
    // directional pad up, down, left, right.
    const int index = attach(virtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 0, 15, "Pad"));
    IDirectInputDevice8* device = open(0);
    ASSERT_NE(device, nullptr);
    const DIDEVCAPS caps = capabilities(device);
    // A game controller reports as a gamepad with five axes: four stick axes and one Z axis that
    // combines both triggers. The four directional buttons become a single hat, and ten buttons
    // are shown.
    EXPECT_EQ(caps.dwDevType & 0xFF, DI8DEVTYPE_GAMEPAD);
    EXPECT_EQ(caps.dwAxes, 5u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_EQ(caps.dwButtons, 10u);

    SDL_Joystick* joystick = handle(index);
    const Sint16 axes[4] = {1000, -2000, 3000, -4000};
    for (int i = 0; i < 4; ++i) SDL_JoystickSetVirtualAxis(joystick, i, axes[i]);
    SDL_JoystickSetVirtualButton(joystick, 4, SDL_PRESSED);   // back
    SDL_JoystickSetVirtualButton(joystick, 9, SDL_PRESSED);   // left shoulder
    // Up and right held together read as the single hat position 4500.
    SDL_JoystickSetVirtualButton(joystick, 11, SDL_PRESSED);  // up
    SDL_JoystickSetVirtualButton(joystick, 14, SDL_PRESSED);  // right
    DIJOYSTATE state = read(device);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_EQ(state.lY, -2000);
    EXPECT_EQ(state.lRx, 3000);
    EXPECT_EQ(state.lRy, -4000);
    // Both triggers rest at -32768 and cancel each other out, so Z reads 0.
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    // Back lands at index 4 and left shoulder at 6, so the button order is not SDL's numbering.
    const BYTE expected[10] = {0, 0, 0, 0, 0x80, 0, 0x80, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(state.rgbButtons[i], expected[i]) << i;

    // Triggers (SDL's virtual trigger axes rest at -32768): left toward +, right toward -, both
    // pressed cancel out.
    const struct {
        Sint16 left, right;
        LONG z;
    } triggers[] = {
        {32767, -32768, 32767}, {-32768, 32767, -32767}, {32767, 32767, 0}, {-32768, -32768, 0}};
    // Z is the left trigger's travel minus the right's. Left full with right at rest gives 32767,
    // and left at rest with right full gives -32767, not -32768. Both full or both at rest give 0.
    for (const auto& t : triggers) {
        SDL_JoystickSetVirtualAxis(joystick, 4, t.left);
        SDL_JoystickSetVirtualAxis(joystick, 5, t.right);
        EXPECT_EQ(read(device).lZ, t.z);
    }
}

// A press and its release that both reach SDL's queue before a read.
void pushTap(Uint32 downType, Uint32 upType, SDL_Event event) {
    // Both events are the same except for the type, so they carry the same device and the same
    // button or key. SDL_PushEvent returns 1 when the event is queued.
    event.type = downType;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    event.type = upType;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(SdlPads, TapsBetweenReadsReadOnceAsDown) {
    const int stick = attach(virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 0, 1, 4, "Stick"));
    attach(virtualPad(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 0, 15, "Pad"));
    IDirectInputDevice8* stickDevice = open(0);
    IDirectInputDevice8* padDevice = open(1);
    ASSERT_TRUE(stickDevice && padDevice);
    // The stick's instance ID comes from the test's own handle. The pad was attached last, so its
    // ID is taken from the last device index.
    const SDL_JoystickID stickId = SDL_JoystickInstanceID(handle(stick));
    const SDL_JoystickID padId = SDL_JoystickGetDeviceInstanceID(SDL_NumJoysticks() - 1);

    // The taps go straight onto SDL's queue and never change the virtual values. Each press is
    // released before the first read, so a down reading can only come from the backend latching
    // the events.
    SDL_Event button{};
    button.jbutton.which = stickId;
    button.jbutton.button = 2;
    pushTap(SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP, button);
    SDL_Event hat{};
    hat.type = SDL_JOYHATMOTION;
    hat.jhat.which = stickId;
    hat.jhat.value = SDL_HAT_LEFT;
    ASSERT_EQ(SDL_PushEvent(&hat), 1);
    hat.jhat.value = SDL_HAT_CENTERED;
    ASSERT_EQ(SDL_PushEvent(&hat), 1);
    SDL_Event controller{};
    controller.cbutton.which = padId;
    // A directional-pad tap on a controller must show up as the hat, 18000 for down. The B tap
    // must show up as button 1.
    controller.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    pushTap(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, controller);
    controller.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    pushTap(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, controller);

    DIJOYSTATE state = read(stickDevice);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgdwPOV[0], 27000u);
    state = read(padDevice);
    EXPECT_EQ(state.rgbButtons[1], 0x80);  // B
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgdwPOV[0], 18000u);

    // The next reads show what the pads hold now: nothing.
    state = read(stickDevice);
    EXPECT_EQ(state.rgbButtons[2], 0);
    EXPECT_EQ(state.rgdwPOV[0], kPovCentred);
    state = read(padDevice);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgdwPOV[0], kPovCentred);
}

TEST_F(SdlPads, IdenticalPadsGetDistinctInstanceGuids) {
    const SDL_VirtualJoystickDesc desc = virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 0, 4, "Twin");
    attach(desc);
    const int second = attach(desc);
    const std::vector<DIDEVICEINSTANCEW> all = pads();
    ASSERT_EQ(all.size(), 2u);
    // Identical pads share the product GUID. Their instance GUIDs match in the first 12 bytes and
    // differ in Data4[4]: 0 for the first pad attached and 1 for the second.
    EXPECT_EQ(all[0].guidProduct, all[1].guidProduct);
    EXPECT_FALSE(all[0].guidInstance == all[1].guidInstance);
    EXPECT_EQ(std::memcmp(&all[0].guidInstance, &all[1].guidInstance, 12), 0);
    EXPECT_EQ(all[0].guidInstance.Data4[4], 0);
    EXPECT_EQ(all[1].guidInstance.Data4[4], 1);

    // Each instance GUID opens its own pad.
    IDirectInputDevice8* firstDevice = open(0);
    IDirectInputDevice8* secondDevice = open(1);
    ASSERT_TRUE(firstDevice && secondDevice);
    // Only the second pad has button 2 pressed, so each device reads its own pad.
    SDL_JoystickSetVirtualButton(handle(second), 2, SDL_PRESSED);
    EXPECT_EQ(read(firstDevice).rgbButtons[2], 0);
    EXPECT_EQ(read(secondDevice).rgbButtons[2], 0x80);
}

TEST_F(SdlPads, WithoutFocusForegroundDevicesDoNotRead) {
    attach(virtualPad(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 0, 2, "Stick"));
    IDirectInputDevice8* device = nullptr;
    ASSERT_EQ(directInput_->CreateDevice(pads()[0].guidInstance, &device), DI_OK);
    devices_.push_back(device);
    device->SetDataFormat(&c_dfDIJoystick);
    const HWND window = reinterpret_cast<HWND>(0x1000);
    device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    // The dummy driver gives no window keyboard focus, so foreground acquisition is refused for
    // both the pad and the keyboard.
    EXPECT_EQ(device->Acquire(), DIERR_OTHERAPPHASPRIO);
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(directInput_->CreateDevice(GUID_SysKeyboard, &keyboard), DI_OK);
    devices_.push_back(keyboard);
    keyboard->SetDataFormat(&c_dfDIKeyboard);
    keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
}

// Two SDL windows on a real display; the window handle given to the devices is the SDL window
// itself.
class SdlFocus : public ::testing::Test {
protected:
    void SetUp() override {
        const char* required = std::getenv("TESSERA_REQUIRE_DISPLAY");
        // Only the value "1" makes a missing display a failure instead of a skip.
        const bool mustRun = required && std::string(required) == "1";
        // Video failing to start and video starting only on the dummy driver both count as having
        // no display.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 ||
            std::string(SDL_GetCurrentVideoDriver()) == "dummy") {
            if (mustRun) FAIL() << "no display for the focus tests";
            GTEST_SKIP() << "no display";
        }
        // Set only after video started on a real driver, so TearDown stops video only in that
        // case.
        videoStarted_ = true;
        // The lookup turns a device's HWND into an SDL window. Here the HWND is the SDL window
        // pointer itself, so first_ and second_ are passed to the devices directly.
        setSdlWindowLookup([](HWND window) { return static_cast<SDL_Window*>(window); });
        first_ = SDL_CreateWindow("first", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
        second_ = SDL_CreateWindow("second", 100, 0, 64, 64, SDL_WINDOW_SHOWN);
        ASSERT_TRUE(first_ && second_) << SDL_GetError();
        ASSERT_EQ(DirectInput8Create(DIRECTINPUT_VERSION, &directInput_), DI_OK);
    }
    void TearDown() override {
        if (directInput_) directInput_->Release();
        setSdlWindowLookup(nullptr);
        if (second_) SDL_DestroyWindow(second_);
        if (first_) SDL_DestroyWindow(first_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Gives a window the keyboard focus and waits for the display server to confirm it (the
    // wait for each event is long enough for a display server on a busy machine and only
    // guards against a hang).
    void focus(SDL_Window* window) {
        SDL_SetWindowInputFocus(window);
        // Handles events until the focus arrives: at most 1000 events, each waited for up to 30
        // seconds. A timeout ends the loop, and the ASSERT below reports it.
        for (int events = 0; events < 1000 && SDL_GetKeyboardFocus() != window; ++events) {
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, 30000)) break;
        }
        ASSERT_EQ(SDL_GetKeyboardFocus(), window);
    }

    bool videoStarted_ = false;
    SDL_Window* first_ = nullptr;
    SDL_Window* second_ = nullptr;
    IDirectInput8* directInput_ = nullptr;
};

TEST_F(SdlFocus, KeyboardReadsOnlyWhileItsWindowHasTheFocus) {
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(directInput_->CreateDevice(GUID_SysKeyboard, &keyboard), DI_OK);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(first_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    BYTE keys[256];
    focus(first_);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    focus(second_);
    // The first read after the focus moves reports the loss. Acquiring again is then refused until
    // the first window has the focus back.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    focus(first_);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    keyboard->Release();
}

// A tap that SDL saw as a press and a release on the display before the keyboard was read.
TEST_F(SdlFocus, KeyTapShorterThanAFrameReadsOnce) {
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(directInput_->CreateDevice(GUID_SysKeyboard, &keyboard), DI_OK);
    // The deleter releases the keyboard even when an ASSERT returns early.
    const std::unique_ptr<IDirectInputDevice8, void (*)(IDirectInputDevice8*)> owner(
        keyboard, [](IDirectInputDevice8* device) { device->Release(); });
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    // The background level keeps this test independent of which window has the focus.
    ASSERT_EQ(keyboard->SetCooperativeLevel(first_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    constexpr BYTE kDownArrow = 0xD0, kUpArrow = 0xC8;
    SDL_Event key{};
    key.key.windowID = SDL_GetWindowID(first_);
    key.key.keysym.scancode = SDL_SCANCODE_DOWN;
    key.key.keysym.sym = SDLK_DOWN;
    pushTap(SDL_KEYDOWN, SDL_KEYUP, key);
    SDL_PumpEvents();
    BYTE keys[256] = {};
    // The first read shows the tapped down arrow as pressed and the up arrow as up. The second
    // read shows the down arrow up again.
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[kDownArrow], 0x80);
    EXPECT_EQ(keys[kUpArrow], 0);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[kDownArrow], 0);
}

}  // namespace
