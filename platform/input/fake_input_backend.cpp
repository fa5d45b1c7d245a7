/*
 * Implements the test backend over a shared FakeInput that holds the scripted state. The backend
 * lists its pads and opens keyboard and pad sources that read from that state. The press helpers
 * set the held state and also feed a PressLatch. Each read takes the latch and ORs its presses
 * over the held state, so a press released before a read still shows once.
 */
#include "platform/input/fake_input_backend.h"

#include <algorithm>

namespace platform::input {
namespace {

class FakeKeyboard final : public KeyboardSource {
public:
    explicit FakeKeyboard(std::shared_ptr<FakeInput> input) : input_(std::move(input)) {}
    void read(std::array<BYTE, kKeyboardStateSize>& keys) override {
        // Taking empties the latch, so a key pressed and released between two reads reads 0x80 in
        // exactly one of them.
        const PressLatch::Presses presses = input_->keyLatch.take();
        for (size_t code = 0; code < keys.size(); ++code)
            keys[code] = input_->keys[code] | (presses.pressed(code) ? 0x80 : 0);
    }

private:
    std::shared_ptr<FakeInput> input_;
};

class FakePadSource final : public PadSource {
public:
    FakePadSource(std::shared_ptr<FakeInput> input, FakePad& pad)
        : input_(std::move(input)), pad_(pad) {}
    void poll() override { ++pad_.polls; }
    void read(DIJOYSTATE& state) override {
        const PadShape& shape = pad_.description.shape;
        // Both arrays follow the PadShape axis bit order (bit 0 X up to bit 5 Rz); axes the shape
        // lacks keep whatever the caller put in state.
        LONG* axes[] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz};
        const LONG* values[] = {&pad_.state.lX,  &pad_.state.lY,  &pad_.state.lZ,
                                &pad_.state.lRx, &pad_.state.lRy, &pad_.state.lRz};
        for (int axis = 0; axis < 6; ++axis)
            if (shape.hasAxis(axis)) *axes[axis] = *values[axis];
        const PressLatch::Presses presses = pad_.latch.take();
        // Only the first shape.hats hats and shape.buttons buttons are written; a latched hat
        // direction shows only while the held hat is centred.
        for (size_t hat = 0; hat < shape.hats; ++hat)
            state.rgdwPOV[hat] = presses.hatOr(hat, pad_.state.rgdwPOV[hat]);
        for (size_t button = 0; button < shape.buttons; ++button)
            state.rgbButtons[button] =
                pad_.state.rgbButtons[button] | (presses.pressed(button) ? 0x80 : 0);
    }
    bool answersRange() const override { return !pad_.rangeFails; }

private:
    // Keeps the FakeInput alive while the source exists, since pad_ refers into its deque of pads.
    std::shared_ptr<FakeInput> input_;
    FakePad& pad_;
};

class FakeInputBackend final : public InputBackend {
public:
    explicit FakeInputBackend(std::shared_ptr<FakeInput> input) : input_(std::move(input)) {}

    std::vector<PadDescription> attachedPads() override {
        std::vector<PadDescription> pads;
        for (const FakePad& pad : input_->pads) pads.push_back(pad.description);
        return pads;
    }
    std::unique_ptr<KeyboardSource> openKeyboard() override {
        if (!input_->keyboardOpens) return nullptr;
        return std::make_unique<FakeKeyboard>(input_);
    }
    std::unique_ptr<PadSource> openPad(const GUID& instance, PadDescription& description) override {
        for (FakePad& pad : input_->pads) {
            // A pad whose opens flag is false is skipped, so opening it returns nullptr just like
            // an unknown instance.
            if (!(pad.description.instance == instance) || !pad.opens) continue;
            description = pad.description;
            return std::make_unique<FakePadSource>(input_, pad);
        }
        return nullptr;
    }
    // A null window never has focus, even while focusWindow is also null.
    bool hasKeyboardFocus(HWND window) override { return window && window == input_->focusWindow; }

private:
    std::shared_ptr<FakeInput> input_;
};

}  // namespace

FakePad& FakeInput::addPad(PadShape shape, std::u16string name) {
    FakePad& pad = pads.emplace_back();
    // pads.size() after emplace_back counts from 1, so the third pad gets {3, 0, 0, {0}}; every
    // pad shares the same product GUID.
    pad.description.instance = GUID{static_cast<DWORD>(pads.size()), 0, 0, {}};
    pad.description.product = GUID{0xFA4E, 0, 0, {}};
    pad.description.productName = name;
    pad.description.instanceName = std::move(name);
    pad.description.shape = shape;
    // A zeroed POV value would read as pointing up, so hats start centred instead.
    std::fill(std::begin(pad.state.rgdwPOV), std::end(pad.state.rgdwPOV), kPovCentred);
    return pad;
}

void FakePad::pressButton(size_t button) {
    // Indexes past the DIJOYSTATE button array are ignored rather than latched.
    if (button >= std::size(state.rgbButtons)) return;
    state.rgbButtons[button] = 0x80;
    latch.press(button);
}

void FakePad::releaseButton(size_t button) {
    // Only the held state is cleared; a press already latched still reads once at the next read.
    if (button < std::size(state.rgbButtons)) state.rgbButtons[button] = 0;
}

void FakePad::moveHat(size_t hat, DWORD pov) {
    if (hat >= std::size(state.rgdwPOV)) return;
    state.rgdwPOV[hat] = pov;
    // Centring is not latched (leaveCentre ignores it), so a quick move and return still reads as
    // the direction.
    latch.leaveCentre(hat, pov);
}

void FakeInput::pressKey(size_t code) {
    if (code >= keys.size()) return;
    keys[code] = 0x80;
    keyLatch.press(code);
}

void FakeInput::releaseKey(size_t code) {
    if (code < keys.size()) keys[code] = 0;
}

IDirectInput8* createFakeDirectInput(std::shared_ptr<FakeInput> input) {
    // The backend is shared, so the fake devices stay alive as long as the DirectInput object
    // holds it.
    return new IDirectInput8(std::make_shared<FakeInputBackend>(std::move(input)));
}

}  // namespace platform::input
