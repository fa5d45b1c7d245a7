/*
 * Implements the input backend on SDL's joystick and game-controller subsystems, which
 * openSdlInputBackend starts and the backend's destructor stops. attachedPads builds a description
 * for each SDL device, and openPad matches an instance GUID against a fresh listing to open either
 * a gamepad or a plain joystick source. Each keyboard or pad source registers an EventWatch that
 * latches its own presses as SDL adds events. Each read takes that latch and merges it with SDL's
 * current state. A process-wide window lookup serves only the keyboard-focus check.
 */
#include "platform/input/sdl_input_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/input/key_table.h"
#include "platform/input/press_latch.h"
#include "platform/os/utf8.h"

namespace platform::input {
namespace {

// Started and stopped together, so the backend's destructor undoes exactly what
// openSdlInputBackend started.
constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
// These caps match DIJOYSTATE's six axes, four POV entries and 32 buttons, so every index written
// stays inside its arrays.
constexpr int kMaxAxes = 6;
constexpr int kMaxHats = 4;
constexpr int kMaxButtons = 32;

// Atomic so that setSdlWindowLookup may run while another thread checks focus.
std::atomic<SdlWindowLookup> windowLookup{nullptr};

// SDL hat bits (up 1, right 2, down 4, left 8) as hundredths of a degree clockwise from up.
DWORD povOfHat(Uint8 bits) {
    // Only the eight single or adjacent-pair directions map to angles. For example,
    // SDL_HAT_RIGHTUP gives 4500, while zero or any other combination reads as centred.
    switch (bits) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}

// Keeps a difference of two axis values within the 16-bit axis range; for example, 32767 minus 0
// stays 32767.
LONG clampAxis(int value) { return std::clamp(value, -32768, 32767); }

// Hands SDL's events to a device as the window's pump adds them, so that a press let go before
// the next read is not lost; each device latches the presses that are its own. A device holds
// its watch as its last member: the watch ends before anything it reaches is destroyed.
class EventWatch {
public:
    explicit EventWatch(std::function<void(const SDL_Event&)> latch) : latch_(std::move(latch)) {
        // SDL keeps the this pointer until the destructor removes it, which is why copying is
        // deleted.
        SDL_AddEventWatch(&EventWatch::seen, this);
    }
    ~EventWatch() { SDL_DelEventWatch(&EventWatch::seen, this); }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

private:
    // Runs on whichever thread adds the event, so latch_ must only touch state that is safe from
    // that thread, such as the mutex-guarded PressLatch.
    static int seen(void* self, SDL_Event* event) {
        static_cast<EventWatch*>(self)->latch_(*event);
        return 0;
    }

    std::function<void(const SDL_Event&)> latch_;
};

class SdlKeyboard final : public KeyboardSource {
public:
    void read(std::array<BYTE, kKeyboardStateSize>& keys) override {
        // Only 0x80 is ever written, so keys neither down nor latched keep whatever the caller put
        // in the array. Codes with no SDL scancode, or past SDL's state array, are skipped.
        const PressLatch::Presses presses = latch_.take();
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (DWORD code = 1; code < kKeyboardStateSize; ++code) {
            const int scancode = sdlScancodeOfKey(code);
            if (scancode != 0 && scancode < count &&
                presses.downOr(static_cast<size_t>(scancode), state[scancode] != 0))
                keys[code] = 0x80;
        }
    }

private:
    void latch(const SDL_Event& event) {
        // Latched by SDL scancode, the same index read looks up through sdlScancodeOfKey.
        if (event.type == SDL_KEYDOWN) latch_.press(static_cast<size_t>(event.key.keysym.scancode));
    }

    PressLatch latch_;
    // Declared last so that it is built after latch_ and destroyed before it; an event arriving
    // during destruction then never reaches a dead latch.
    EventWatch watch_{[this](const SDL_Event& event) { latch(event); }};
};

class SdlJoystickPad final : public PadSource {
public:
    explicit SdlJoystickPad(SDL_Joystick* joystick)
        : joystick_(joystick), id_(SDL_JoystickInstanceID(joystick)) {}
    ~SdlJoystickPad() override { SDL_JoystickClose(joystick_); }

    void poll() override { SDL_JoystickUpdate(); }
    void read(DIJOYSTATE& state) override {
        const PressLatch::Presses presses = latch_.take();
        LONG* axes[kMaxAxes] = {&state.lX,  &state.lY,  &state.lZ,
                                &state.lRx, &state.lRy, &state.lRz};
        const int axisCount = std::min(SDL_JoystickNumAxes(joystick_), kMaxAxes);
        // Axes past SDL's count keep the caller's values; SDL may report fewer than six.
        for (int i = 0; i < axisCount; ++i) *axes[i] = axis(i);
        const int hats = std::min(SDL_JoystickNumHats(joystick_), kMaxHats);
        for (int i = 0; i < hats; ++i)
            state.rgdwPOV[i] = presses.hatOr(i, povOfHat(SDL_JoystickGetHat(joystick_, i)));
        const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kMaxButtons);
        for (int i = 0; i < buttons; ++i)
            state.rgbButtons[i] = presses.downOr(i, SDL_JoystickGetButton(joystick_, i)) ? 0x80 : 0;
    }

private:
    // An axis that rested at an end of its range when it was first seen (SDL's own test for a
    // trigger) is re-based: rest reads 0, full travel 32767.
    LONG axis(int index) {
        // Worked example: an axis resting at -32768 reads (value + 32768) / 2, so rest gives 0 and
        // 32767 gives 32767. One resting at 32767 reads (32767 - value) / 2, so rest gives 0 and
        // -32768 gives 32767.
        const int value = SDL_JoystickGetAxis(joystick_, index);
        Sint16 rest = 0;
        // When SDL knows no initial state, the raw value is returned.
        if (!SDL_JoystickGetAxisInitialState(joystick_, index, &rest)) return value;
        if (rest <= -32767) return (value + 32768) / 2;
        if (rest >= 32767) return (32767 - value) / 2;
        return value;
    }

    void latch(const SDL_Event& event) {
        // Every watch sees every SDL event, so events from other devices are dropped by comparing
        // instance IDs.
        if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.which == id_)
            latch_.press(event.jbutton.button);
        else if (event.type == SDL_JOYHATMOTION && event.jhat.which == id_)
            latch_.leaveCentre(event.jhat.hat, povOfHat(event.jhat.value));
    }

    SDL_Joystick* joystick_;
    SDL_JoystickID id_;
    PressLatch latch_;
    EventWatch watch_{[this](const SDL_Event& event) { latch(event); }};
};

class SdlGamepad final : public PadSource {
public:
    explicit SdlGamepad(SDL_GameController* controller)
        : controller_(controller),
          id_(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))) {}
    ~SdlGamepad() override { SDL_GameControllerClose(controller_); }

    void poll() override { SDL_GameControllerUpdate(); }
    void read(DIJOYSTATE& state) override {
        // Kept in a member because every button() call below reads it; it has to be taken before
        // the first of them.
        presses_ = latch_.take();
        state.lX = axis(SDL_CONTROLLER_AXIS_LEFTX);
        state.lY = axis(SDL_CONTROLLER_AXIS_LEFTY);
        state.lRx = axis(SDL_CONTROLLER_AXIS_RIGHTX);
        state.lRy = axis(SDL_CONTROLLER_AXIS_RIGHTY);
        // Triggers share Z as left minus right. For example, left 32767 and right 0 give 32767,
        // and both fully pulled give 0.
        state.lZ = clampAxis(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) -
                             axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        Uint8 hat = 0;
        // The pad buttons are folded into SDL hat bits, so up with right gives 4500; up with down
        // is no listed case and reads centred.
        if (button(SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
        if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
        if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
        if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
        state.rgdwPOV[0] = povOfHat(hat);
        // Button i of the state is kButtons[i], so A is button 0; no buttons past the list are
        // written.
        for (size_t i = 0; i < std::size(kButtons); ++i)
            state.rgbButtons[i] = button(kButtons[i]) ? 0x80 : 0;
    }

    static constexpr SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_START,
        SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    };
    // X, Y, Z, Rx, Ry; one hat; the buttons above.
    static constexpr PadShape kShape{0b011111, 1, static_cast<BYTE>(std::size(kButtons))};

private:
    int axis(SDL_GameControllerAxis which) { return SDL_GameControllerGetAxis(controller_, which); }
    // Down now, or pressed since the last read (the directional pad's buttons included, so a
    // tap on it reads as a hat move).
    bool button(SDL_GameControllerButton which) {
        // The latch is indexed by the SDL button value, the same value latch records from
        // event.cbutton.button.
        return presses_.downOr(static_cast<size_t>(which),
                               SDL_GameControllerGetButton(controller_, which) != 0);
    }
    void latch(const SDL_Event& event) {
        // Pad-direction taps are latched as buttons here and become a hat through button() in
        // read.
        if (event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.which == id_)
            latch_.press(event.cbutton.button);
    }

    SDL_GameController* controller_;
    SDL_JoystickID id_;
    PressLatch latch_;
    PressLatch::Presses presses_;  // taken at the start of each read
    // Last member, for the same destruction order as in the other sources.
    EventWatch watch_{[this](const SDL_Event& event) { latch(event); }};
};

// The shape of a joystick that SDL does not know as a game controller.
PadShape joystickShape(int index) {
    // The joystick is opened only to count its objects and is closed again. If it cannot be
    // opened, the default PadShape is returned.
    PadShape shape;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) return shape;
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kMaxAxes);
    // For example, 3 axes give the mask 0b111, which is X, Y and Z.
    shape.axisMask = static_cast<BYTE>((1u << axes) - 1);
    shape.hats = static_cast<BYTE>(std::clamp(SDL_JoystickNumHats(joystick), 0, kMaxHats));
    shape.buttons = static_cast<BYTE>(std::clamp(SDL_JoystickNumButtons(joystick), 0, kMaxButtons));
    SDL_JoystickClose(joystick);
    return shape;
}

class SdlInputBackend final : public InputBackend {
public:
    ~SdlInputBackend() override {
        // SDL_Quit runs only once no subsystem is left initialised, so other users of SDL keep
        // theirs.
        SDL_QuitSubSystem(kSubsystems);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    std::vector<PadDescription> attachedPads() override {
        std::vector<PadDescription> pads;
        std::vector<SDL_JoystickGUID> seen;
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            const SDL_JoystickGUID sdlGuid = SDL_JoystickGetDeviceGUID(index);
            // The ordinal counts earlier devices with the same SDL GUID, so two identical pads get
            // different instance GUIDs.
            const auto ordinal = static_cast<uint32_t>(
                std::count_if(seen.begin(), seen.end(), [&](const SDL_JoystickGUID& other) {
                    return std::memcmp(other.data, sdlGuid.data, sizeof sdlGuid.data) == 0;
                }));
            seen.push_back(sdlGuid);

            PadDescription pad;
            static_assert(sizeof(GUID) == sizeof sdlGuid.data);
            // The product GUID is SDL's 16 GUID bytes taken as they are.
            std::memcpy(&pad.product, sdlGuid.data, sizeof(GUID));
            pad.instance = pad.product;
            // The ordinal is stored little-endian in Data4[4..7], replacing those bytes. For
            // example, the second identical pad gets 1, 0, 0, 0 there.
            for (int byte = 0; byte < 4; ++byte)
                pad.instance.Data4[4 + byte] = static_cast<BYTE>(ordinal >> (8 * byte));
            const char* name = SDL_JoystickNameForIndex(index);
            pad.productName = platform::os::utf8ToUtf16(name ? name : "");
            pad.instanceName = pad.productName;
            pad.gamepad = SDL_IsGameController(index);
            pad.shape = pad.gamepad ? SdlGamepad::kShape : joystickShape(index);
            pads.push_back(std::move(pad));
        }
        return pads;
    }

    std::unique_ptr<KeyboardSource> openKeyboard() override {
        return std::make_unique<SdlKeyboard>();
    }

    std::unique_ptr<PadSource> openPad(const GUID& instance, PadDescription& description) override {
        // The list is walked in SDL device-index order, so a position in it is the index SDL's
        // open calls take.
        const std::vector<PadDescription> pads = attachedPads();
        for (size_t index = 0; index < pads.size(); ++index) {
            if (!(pads[index].instance == instance)) continue;
            // The description is filled before opening, so the caller's copy changes even when the
            // open fails and nullptr is returned.
            description = pads[index];
            const int sdlIndex = static_cast<int>(index);
            if (description.gamepad) {
                SDL_GameController* controller = SDL_GameControllerOpen(sdlIndex);
                return controller ? std::make_unique<SdlGamepad>(controller) : nullptr;
            }
            SDL_Joystick* joystick = SDL_JoystickOpen(sdlIndex);
            return joystick ? std::make_unique<SdlJoystickPad>(joystick) : nullptr;
        }
        return nullptr;
    }

    bool hasKeyboardFocus(HWND window) override {
        if (!window) return false;
        SDL_Window* focused = SDL_GetKeyboardFocus();
        if (!focused) return false;
        const SdlWindowLookup lookup = windowLookup.load();
        // With no lookup set, a non-null window counts as focused whenever any SDL window has the
        // keyboard focus.
        return !lookup || lookup(window) == focused;
    }
};

}  // namespace

std::shared_ptr<InputBackend> openSdlInputBackend() {
    // Returns nullptr when the subsystems cannot start; a backend exists only after a successful
    // start, which its destructor undoes.
    if (SDL_InitSubSystem(kSubsystems) != 0) return nullptr;
    return std::make_shared<SdlInputBackend>();
}

void setSdlWindowLookup(SdlWindowLookup lookup) { windowLookup.store(lookup); }

}  // namespace platform::input
