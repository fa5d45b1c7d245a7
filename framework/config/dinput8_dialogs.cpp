// The controller page's modal dialogs: the slot dialog over a copy of the settings, and the
// choice and capture dialogs that watch the devices every 100 ms.
#include <algorithm>
#include <iterator>

#include "framework/config/dinput8_page.h"
#include "framework/core/format.h"
#include "framework/input/dinput8.h"
#include "framework/input/hat_direction.h"
#include "platform/window/message_box.h"

using namespace platform::input;

namespace {

// The TIMER handlers check this id, so other timers on the parent window are ignored; all three
// dialogs share the same id and period.
constexpr uint32_t kTimer = 12345;
constexpr uint32_t kTimerMilliseconds = 100;

// Axis 0 to 5 selects X, Y, Z, Rx, Ry or Rz; callers pass half / 2, which stays below 6.
LONG axisValue(const DIJOYSTATE& state, uint32_t axis) {
    const LONG values[] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    return values[axis];
}

// The last of the device's objects operated between two readings: a half-axis crossing its
// threshold outwards, a hat leaving its centre in a direction, a button going down; 0 for none.
uint32_t lastOperated(const PEL_DINPUT8_DEVICE_ENTRY& device, const DIJOYSTATE& before,
                      const DIJOYSTATE& now) {
    uint32_t code = 0;
    // Half h belongs to axis h / 2. An even h fires when the value moves from above low[h] to at
    // or below it; an odd h fires when it moves from below high[h] to at or above it. For example,
    // h = 3 watches Y rising past high[3].
    for (uint32_t half = 0; half < 12; ++half) {
        if (!device.present[half + 1]) continue;
        const LONG was = axisValue(before, half / 2), is = axisValue(now, half / 2);
        const bool crossed = half % 2 == 0 ? was > device.low[half] && is <= device.low[half]
                                           : was < device.high[half] && is >= device.high[half];
        // Every later hit overwrites code, so within one tick buttons win over hats, hats over
        // half-axes, and higher indices over lower ones.
        if (crossed) code = half + PEL_INPUT_CODE_HALF_AXIS;
    }
    for (uint32_t hat = 0; hat < 4; ++hat) {
        // Only hats that were centred in the previous reading count, so a direction held down is
        // reported once.
        if (!pelInputHatCentred(before.rgdwPOV[hat])) continue;
        for (uint32_t direction = 0; direction < 4; ++direction) {
            const uint32_t candidate = PEL_INPUT_CODE_HAT + 4 * hat + direction;
            if (device.present[candidate] && pelInputHatPoints(now.rgdwPOV[hat], direction))
                code = candidate;
        }
    }
    for (uint32_t button = 0; button < 32; ++button) {
        const uint32_t candidate = PEL_INPUT_CODE_BUTTON + button;
        // The high bit of a button byte means pressed; only an up-to-down change counts.
        if (device.present[candidate] && !(before.rgbButtons[button] & 0x80) &&
            (now.rgbButtons[button] & 0x80))
            code = candidate;
    }
    return code;
}

// Reads the device; the object operated since the last reading, which becomes the new one.
uint32_t readOperated(PEL_DINPUT8_DEVICE_ENTRY& device) {
    DIJOYSTATE state{};
    // After a failed read the old reading is kept, so the next successful read is compared with
    // that older state.
    if (!pelDinput8ReadState(device.device, &state, sizeof state)) return 0;
    const uint32_t code = lastOperated(device, device.last, state);
    device.last = state;
    return code;
}

// Hands every device to a window: the pads for exclusive, the keyboard for non-exclusive use,
// both in the foreground.
void moveDevices(PEL_DINPUT8_PAGE* page, void* window) {
    // Each device is unacquired first, because DirectInput refuses to change the cooperative level
    // while a device is acquired. This runs with the sub-dialog's window when one opens and with
    // the page window after it closes.
    for (const auto& device : page->devices) {
        device->device->Unacquire();
        device->device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    }
    if (page->keyboard) {
        page->keyboard->Unacquire();
        page->keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    }
}

// Uses page->parent, the same object the timer is set on.
void* subDialogWindow(PEL_MSW_CONFIG_PAGE* page) {
    return page->toolkit->nativeHandle(page->parent);
}
void* pageWindow(PEL_MSW_CONFIG_PAGE* page) { return page->toolkit->nativeHandle(page->window); }

// Slots below PEL_INPUT_PAD_SLOTS are pads; any other slot is the keyboard.
bool isPad(const PEL_DINPUT8_SLOT_DIALOG& dialog) { return dialog.slot < PEL_INPUT_PAD_SLOTS; }

const PEL_INPUT_TYPE& layoutOf(const PEL_DINPUT8_SLOT_DIALOG& dialog) {
    return *pelDinput8Layout(dialog.page->requirements, dialog.layout);
}

uint32_t buttonCount(const PEL_DINPUT8_SLOT_DIALOG& dialog) {
    // Clamped so that a layout declaring more buttons than the row arrays hold never indexes past
    // them.
    return std::min(layoutOf(dialog).buttonCount, PEL_INPUT_BUTTONS);
}

PEL_DINPUT8_DEVICE_ENTRY* slotDevice(PEL_DINPUT8_SLOT_DIALOG& dialog) {
    // Bit 1 of padFlags means a controller is assigned; the result is also null when that instance
    // is not among the page's devices.
    if (!isPad(dialog) || !(dialog.settings.padFlags[dialog.slot] & 1)) return nullptr;
    return pelDinput8ConfigFindDevice(dialog.page, dialog.settings.padInstances[dialog.slot]);
}

std::u16string format(const char16_t* text, const char16_t* a, const char16_t* b = u"") {
    char16_t output[512];
    // Both arguments are used as %ls strings; the result is limited to 512 characters.
    pelSprintf(output, std::size(output), text, a, b);
    return output;
}

// ---- slot dialog ----

void slotSetType(PEL_DINPUT8_SLOT_DIALOG& dialog, uint32_t layout) {
    PEL_DINPUT8_PAGE* page = dialog.page;
    const uint32_t layouts = pelDinput8LayoutCount(page->requirements);
    // With fewer than two layouts the result is always 0; otherwise it is clamped, e.g. 3 layouts
    // and a request of 7 give 2.
    layout = layouts < 2 ? 0 : std::min(layout, layouts - 1);
    PEL_INPUT_SETTINGS& settings = dialog.settings;
    const uint32_t current = isPad(dialog) ? settings.padTypes[dialog.slot] : settings.keyboardType;
    dialog.layout = layout;
    dialog.requiredCount = pelDinput8RequiredCount(page->requirements, layout);
    // Buttons are reset only when the layout actually changes. The keyboard goes through
    // SetKeyboardType. An assigned pad loads its stored mapping for this device and layout, or is
    // zeroed without one. An unassigned pad is cleared.
    if (layout != current) {
        if (!isPad(dialog)) {
            pelDinput8ConfigSetKeyboardType(&settings, layout, &page->requirements);
        } else if (settings.padFlags[dialog.slot] & 1) {
            settings.padTypes[dialog.slot] = layout;
            const PEL_DINPUT8_MAPPING* mapping =
                pelDinput8ConfigFindMapping(page, settings.padInstances[dialog.slot], layout);
            if (mapping) {
                pelDinput8ConfigLoadButtons(dialog.slot, &settings, mapping);
            } else {
                std::fill(std::begin(settings.padButtons[dialog.slot]),
                          std::end(settings.padButtons[dialog.slot]), 0);
                std::fill(std::begin(settings.padAnalog[dialog.slot]),
                          std::end(settings.padAnalog[dialog.slot]), 0);
            }
        } else {
            pelDinput8ConfigClearButtons(dialog.slot, layout, &settings, &page->requirements);
        }
    }
    const PEL_INPUT_TYPE& type = layoutOf(dialog);
    // Rows up to buttonCount are named and shown and the rest hidden; required buttons get the "*"
    // that the label added in slotCreate explains.
    for (uint32_t i = 0; i < PEL_INPUT_BUTTONS; ++i) {
        const bool used = i < buttonCount(dialog);
        if (used) {
            std::u16string name = type.buttons[i].name;
            if (!(type.buttons[i].flags & PEL_INPUT_BUTTON_OPTIONAL)) name += u"*";
            page->page.toolkit->setText(dialog.rowButton[i], name);
        }
        pelMswConfigShowControl(&page->page, dialog.rowButton[i], used);
        pelMswConfigShowControl(&page->page, dialog.rowEdit[i], used);
    }
}

void slotRefresh(PEL_DINPUT8_SLOT_DIALOG& dialog) {
    PEL_MSW_CONFIG_PAGE* page = &dialog.page->page;
    platform::window::DialogToolkit& toolkit = *page->toolkit;
    const PEL_INPUT_TYPE& type = layoutOf(dialog);
    pelMswComboSelectByData(page, dialog.typeCombo, dialog.layout);
    // The keyboard rows show key names and stay enabled; the controller field exists only for
    // pads.
    if (!isPad(dialog)) {
        for (uint32_t i = 0; i < buttonCount(dialog); ++i)
            toolkit.setText(dialog.rowEdit[i],
                            pelDinput8KeyName(dialog.page, dialog.settings.keyCodes[i]));
        return;
    }
    const PEL_DINPUT8_DEVICE_ENTRY* device = slotDevice(dialog);
    toolkit.setText(dialog.controllerEdit, device ? device->instance.tszInstanceName : u"なし");
    for (uint32_t i = 0; i < buttonCount(dialog); ++i) {
        const bool optional = (type.buttons[i].flags & PEL_INPUT_BUTTON_OPTIONAL) != 0;
        // Optional rows need more objects than requiredCount: with requiredCount 4, a 4-object
        // device leaves them disabled and a 5-object device enables them.
        const bool enabled = device && (!optional || device->objectCount > dialog.requiredCount);
        toolkit.setText(
            dialog.rowEdit[i],
            device ? pelDinput8CodeText(dialog.settings.padButtons[dialog.slot][i],
                                        dialog.settings.padAnalog[dialog.slot][i] & 1, false)
                   : u"なし");
        toolkit.enable(dialog.rowButton[i], enabled);
        toolkit.enable(dialog.rowEdit[i], enabled);
    }
}

void slotCreate(PEL_MSW_CONFIG_PAGE* page, PEL_DINPUT8_SLOT_DIALOG& dialog) {
    const PEL_INPUT_REQUIREMENTS& requirements = dialog.page->requirements;
    const uint32_t layouts = pelDinput8LayoutCount(requirements);
    // The type combo is added only when there are two or more layouts, so typeCombo is otherwise
    // left as zero-initialized by make_unique.
    if (layouts >= 2) {
        pelMswConfigAddLabel(page, 1, u"入力方法の種類");
        dialog.typeCombo = pelMswConfigAddCombo(page);
        for (uint32_t layout = 0; layout < layouts; ++layout)
            pelMswComboAddItem(page, dialog.typeCombo, requirements.types[layout].name, layout);
        page->layout.row += page->layout.unit / 2;
    }
    if (isPad(dialog)) {
        pelMswConfigAddLabel(page, 1, u"使用するコントローラ");
        pelMswConfigAddEditButton(page, &dialog.controllerButton, &dialog.controllerEdit);
        page->toolkit->setText(dialog.controllerButton, u"設定");
    } else {
        pelMswConfigAddLabel(page, 2, u"キーボードはコントローラ1として機能します。");
    }
    page->layout.row += page->layout.unit / 2;
    pelMswConfigAddLabel(page, 2, u"使用するボタン\r\n(*印は必須ボタンです)");
    // Rows are added two buttons per line, filling rowButton and rowEdit in pairs.
    for (uint32_t row = 0; row < PEL_INPUT_BUTTONS / 2; ++row) {
        pelMswConfigAddKeyRow(page, &dialog.rowButton[2 * row], &dialog.rowEdit[2 * row],
                              &dialog.rowButton[2 * row + 1], &dialog.rowEdit[2 * row + 1]);
    }
    pelMswConfigAddOkCancel(page, &dialog.ok, &dialog.cancel);
    const uint32_t current =
        isPad(dialog) ? dialog.settings.padTypes[dialog.slot] : dialog.settings.keyboardType;
    // Applying the current layout names and shows the rows before the first refresh fills in the
    // values.
    slotSetType(dialog, current);
    slotRefresh(dialog);
}

void slotAccept(PEL_MSW_CONFIG_PAGE* page, PEL_DINPUT8_SLOT_DIALOG& dialog) {
    PEL_INPUT_SETTINGS& settings = dialog.settings;
    // Zeroes the entries beyond the layout's buttons so that no stale codes remain from a larger
    // layout.
    for (uint32_t i = buttonCount(dialog); i < PEL_INPUT_BUTTONS; ++i) {
        if (isPad(dialog)) {
            settings.padButtons[dialog.slot][i] = 0;
            settings.padAnalog[dialog.slot][i] = 0;
        } else {
            settings.keyCodes[i] = 0;
        }
    }
    // Storing the mapping for an assigned pad lets a later choice of the same device and layout
    // restore it.
    if (isPad(dialog) && (settings.padFlags[dialog.slot] & 1))
        pelDinput8ConfigStoreMapping(dialog.slot, dialog.page, &settings);
    *dialog.page->settings = settings;
    pelMswConfigEndSubDialog(page);
}

void slotProcedure(PEL_MSW_CONFIG_PAGE* page, uint32_t message, uint32_t code,
                   PEL_MSW_CONTROL control, void* user) {
    // user is the slot dialog that pelDinput8SlotRun passed in.
    auto& dialog = *static_cast<PEL_DINPUT8_SLOT_DIALOG*>(user);
    switch (message) {
    case PEL_MSW_CONFIG_SUB_CREATE:
        slotCreate(page, dialog);
        return;
    case PEL_MSW_CONFIG_SUB_CLOSE:
        pelMswConfigEndSubDialog(page);
        return;
    case PEL_MSW_CONFIG_SUB_COMMAND:
        break;
    default:
        return;
    }
    if (control == 0) return;
    if (code == platform::window::kDialogSelectionChanged && control == dialog.typeCombo) {
        // Negative data means no selection; the dialog is refreshed anyway.
        const intptr_t layout = pelMswComboGetSelectedData(page, control);
        if (layout >= 0) slotSetType(dialog, static_cast<uint32_t>(layout));
        slotRefresh(dialog);
        return;
    }
    if (code != platform::window::kDialogClicked) return;
    if (control == dialog.ok) {
        slotAccept(page, dialog);
    } else if (control == dialog.cancel) {
        pelMswConfigEndSubDialog(page);
    } else if (control == dialog.controllerButton) {
        pelDinput8ChoiceRun(&dialog);
        // The choice and capture dialogs edit dialog.settings directly, so the rows are refreshed
        // after each one returns.
        slotRefresh(dialog);
    } else {
        // Only visible rows are searched, so a click on a hidden row's control is ignored.
        PEL_MSW_CONTROL* end = dialog.rowButton + buttonCount(dialog);
        PEL_MSW_CONTROL* row = std::find(dialog.rowButton, end, control);
        if (row == end) return;
        const uint32_t button = static_cast<uint32_t>(row - dialog.rowButton);
        if (isPad(dialog)) {
            pelDinput8CaptureRun(&dialog, button);
        } else {
            pelDinput8KeyCaptureRun(&dialog, button);
        }
        slotRefresh(dialog);
    }
}

// ---- controller choice ----

struct ChoiceDialog {
    PEL_DINPUT8_SLOT_DIALOG* slot;
    PEL_DINPUT8_DEVICE_ENTRY* chosen;
    PEL_MSW_CONTROL currentLabel, edit, none, ok, cancel;
};

void choiceRefresh(PEL_MSW_CONFIG_PAGE* page, ChoiceDialog& choice) {
    platform::window::DialogToolkit& toolkit = *page->toolkit;
    toolkit.setText(choice.edit, choice.chosen ? choice.chosen->instance.tszInstanceName : u"なし");
    // The check is strictly less than requiredCount; choosing no controller is always allowed.
    const bool tooFew = choice.chosen && choice.chosen->objectCount < choice.slot->requiredCount;
    toolkit.setText(choice.currentLabel, tooFew
                                             ? u"現在設定されているコントローラ(ボタンが足りません)"
                                             : u"現在設定されているコントローラ");
    toolkit.enable(choice.ok, !tooFew);
}

void choiceAccept(ChoiceDialog& choice) {
    PEL_DINPUT8_SLOT_DIALOG& dialog = *choice.slot;
    PEL_DINPUT8_PAGE* page = dialog.page;
    PEL_INPUT_SETTINGS& settings = dialog.settings;
    // Choosing no controller only clears the slot's buttons for the current layout.
    if (!choice.chosen) {
        pelDinput8ConfigClearButtons(dialog.slot, dialog.layout, &settings, &page->requirements);
        return;
    }
    const platform::input::GUID guid = choice.chosen->instance.guidInstance;
    // Any other slot using the same device instance is cleared, so one device serves one slot.
    for (uint32_t other = 0; other < PEL_INPUT_PAD_SLOTS; ++other) {
        if (other != dialog.slot && (settings.padFlags[other] & 1) &&
            settings.padInstances[other] == guid)
            pelDinput8ConfigClearButtons(other, settings.padTypes[other], &settings,
                                         &page->requirements);
    }
    pelDinput8ConfigClearButtons(dialog.slot, dialog.layout, &settings, &page->requirements);
    settings.padFlags[dialog.slot] = 1;
    settings.padInstances[dialog.slot] = guid;
    // A stored mapping for this device and layout is preferred; otherwise buttons are assigned
    // automatically.
    if (const PEL_DINPUT8_MAPPING* mapping =
            pelDinput8ConfigFindMapping(page, guid, dialog.layout)) {
        pelDinput8ConfigLoadButtons(dialog.slot, &settings, mapping);
    } else {
        pelDinput8ConfigAutoAssign(&dialog, *choice.chosen);
    }
}

void choiceProcedure(PEL_MSW_CONFIG_PAGE* page, uint32_t message, uint32_t code,
                     PEL_MSW_CONTROL control, void* user) {
    auto& choice = *static_cast<ChoiceDialog*>(user);
    PEL_DINPUT8_PAGE* input = choice.slot->page;
    switch (message) {
    case PEL_MSW_CONFIG_SUB_CREATE: {
        char16_t number[8];
        pelSprintf(number, std::size(number), u"%u", choice.slot->slot + 1);
        pelMswConfigAddLabel(
            page, 5,
            format(u"コントローラ%lsとして使用するコントローラのボタンを押してください。\r\n"
                   u"コントローラ%lsを使用しない場合、「コントローラを使わない」を押してください。"
                   u"\r\n(ボタン数が足りないコントローラなどは使用できません)\r\n",
                   number, number)
                .c_str());
        choice.currentLabel = pelMswConfigAddLabel(page, 1, u"現在設定されているコントローラ");
        choice.edit = pelMswConfigAddEdit(page);
        choice.none = pelMswConfigAddButton(page, u"コントローラを使わない");
        pelMswConfigAddOkCancel(page, &choice.ok, &choice.cancel);
        // The devices are moved to the sub-dialog's window, then each is read once as a baseline,
        // so buttons already held when the dialog opens do not choose a device.
        moveDevices(input, subDialogWindow(page));
        for (const auto& device : input->devices) readOperated(*device);
        choiceRefresh(page, choice);
        page->toolkit->setTimer(page->parent, kTimer, kTimerMilliseconds);
        return;
    }
    case PEL_MSW_CONFIG_SUB_TIMER:
        if (code != kTimer) return;
        // Each tick, any device with an operated object becomes the choice; if several are
        // operated, the last in the list wins.
        for (const auto& device : input->devices)
            if (readOperated(*device)) choice.chosen = device.get();
        choiceRefresh(page, choice);
        return;
    case PEL_MSW_CONFIG_SUB_CLOSE:
        pelMswConfigEndSubDialog(page);
        return;
    case PEL_MSW_CONFIG_SUB_COMMAND:
        if (code != platform::window::kDialogClicked) return;
        if (control == choice.none) {
            choice.chosen = nullptr;
            choiceRefresh(page, choice);
        } else if (control == choice.ok) {
            // Only OK applies the choice; Cancel and Close leave the slot settings unchanged.
            choiceAccept(choice);
            pelMswConfigEndSubDialog(page);
        } else if (control == choice.cancel) {
            pelMswConfigEndSubDialog(page);
        }
        return;
    }
}

// ---- pad button capture ----

struct CaptureDialog {
    PEL_DINPUT8_SLOT_DIALOG* slot;
    uint32_t button;
    uint32_t code;
    uint32_t analog;
    PEL_DINPUT8_DEVICE_ENTRY* device;
    PEL_MSW_CONTROL edit, none, ok, cancel;
};

void captureAccept(PEL_MSW_CONFIG_PAGE* page, CaptureDialog& capture) {
    PEL_DINPUT8_SLOT_DIALOG& dialog = *capture.slot;
    const PEL_INPUT_BUTTON_DEF& def = layoutOf(dialog).buttons[capture.button];
    uint32_t* codes = dialog.settings.padButtons[dialog.slot];
    uint32_t* analog = dialog.settings.padAnalog[dialog.slot];
    if (capture.code != 0) {
        // The analog question is asked only for analog-capable buttons and only for codes below
        // the hat range, and only on OK.
        if ((def.flags & PEL_INPUT_BUTTON_ANALOG) && capture.code < PEL_INPUT_CODE_HAT) {
            const int answer = page->toolkit->messageBoxYesNo(
                page->parent,
                u"選んだボタンはアナログ対応ですか？\r\n\r\n"
                u"(アナログ非対応のコントローラで「アナログ対応」を選択した場合、\r\n"
                u" 移動が常にダッシュになってしまうなどの不具合が発生するので注意してください)",
                u"ボタンの種類選択");
            capture.analog = answer == platform::window::kIdYes ? 1 : 0;
        }
        // Swaps instead of duplicating: with A = 5 and B = 7, capturing 5 for B gives A = 7 and B
        // = 5.
        for (uint32_t other = 0; other < buttonCount(dialog); ++other) {
            if (other == capture.button || codes[other] != capture.code) continue;
            codes[other] = codes[capture.button];
            analog[other] = analog[capture.button];
        }
    }
    // A code of 0 (no button) skips both the question and the swap.
    codes[capture.button] = capture.code;
    analog[capture.button] = capture.analog;
    pelDinput8ConfigFillRequired(&dialog, static_cast<int32_t>(capture.button));
}

void captureProcedure(PEL_MSW_CONFIG_PAGE* page, uint32_t message, uint32_t code,
                      PEL_MSW_CONTROL control, void* user) {
    auto& capture = *static_cast<CaptureDialog*>(user);
    PEL_DINPUT8_SLOT_DIALOG& dialog = *capture.slot;
    switch (message) {
    case PEL_MSW_CONFIG_SUB_CREATE: {
        const PEL_INPUT_BUTTON_DEF& def = layoutOf(dialog).buttons[capture.button];
        const bool optional = (def.flags & PEL_INPUT_BUTTON_OPTIONAL) != 0;
        if (optional) {
            pelMswConfigAddLabel(
                page, 4,
                format(u"「%ls」として使用するコントローラのボタンを押してください。\r\n"
                       u"「%ls」を使用しない場合、「このボタンを使わない」を押してください。\r\n",
                       def.name, def.name)
                    .c_str());
        } else {
            pelMswConfigAddLabel(
                page, 2,
                format(u"「%ls」として使用するコントローラのボタンを押してください。\r\n", def.name)
                    .c_str());
        }
        pelMswConfigAddLabel(page, 1, u"現在設定されているボタン");
        capture.edit = pelMswConfigAddEdit(page);
        if (optional) capture.none = pelMswConfigAddButton(page, u"このボタンを使わない");
        pelMswConfigAddOkCancel(page, &capture.ok, &capture.cancel);
        moveDevices(dialog.page, subDialogWindow(page));
        // A baseline reading, so the input that opened the dialog is not captured.
        if (capture.device) readOperated(*capture.device);
        page->toolkit->setText(capture.edit, pelDinput8CodeText(capture.code, false, true));
        page->toolkit->setTimer(page->parent, kTimer, kTimerMilliseconds);
        return;
    }
    case PEL_MSW_CONFIG_SUB_TIMER:
        // Without an assigned device the timer does nothing, and only the no-button choice or OK
        // can change the result.
        if (code != kTimer || !capture.device) return;
        if (const uint32_t operated = readOperated(*capture.device)) {
            capture.code = operated;
            // A new capture resets analog; the question on OK sets it again.
            capture.analog = 0;
            page->toolkit->setText(capture.edit, pelDinput8CodeText(operated, false, true));
        }
        return;
    case PEL_MSW_CONFIG_SUB_CLOSE:
        pelMswConfigEndSubDialog(page);
        return;
    case PEL_MSW_CONFIG_SUB_COMMAND:
        if (code != platform::window::kDialogClicked || control == 0) return;
        if (control == capture.none) {
            capture.code = 0;
            capture.analog = 0;
            page->toolkit->setText(capture.edit, pelDinput8CodeText(0, false, true));
        } else if (control == capture.ok) {
            captureAccept(page, capture);
            pelMswConfigEndSubDialog(page);
        } else if (control == capture.cancel) {
            pelMswConfigEndSubDialog(page);
        }
        return;
    }
}

// ---- key capture ----

struct KeyCaptureDialog {
    PEL_DINPUT8_SLOT_DIALOG* slot;
    uint32_t button;
    uint32_t key;
    // The previous keyboard state, zeroed by the value-initialization in pelDinput8KeyCaptureRun
    // until the first reading.
    BYTE keys[kKeyboardStateSize];
    PEL_MSW_CONTROL edit, ok, cancel;
};

// The last key that went down since the last reading, 0 for none.
uint32_t readPressedKey(KeyCaptureDialog& capture) {
    BYTE keys[kKeyboardStateSize] = {};
    if (!pelDinput8ReadState(capture.slot->page->keyboard, keys, sizeof keys)) return 0;
    uint32_t pressed = 0;
    // Key 0 is skipped; if several keys go down in one tick, the highest index wins.
    for (uint32_t key = 1; key < kKeyboardStateSize; ++key)
        if (!(capture.keys[key] & 0x80) && (keys[key] & 0x80)) pressed = key;
    // The new state becomes the baseline for the next tick.
    std::copy(std::begin(keys), std::end(keys), capture.keys);
    return pressed;
}

void keyCaptureProcedure(PEL_MSW_CONFIG_PAGE* page, uint32_t message, uint32_t code,
                         PEL_MSW_CONTROL control, void* user) {
    auto& capture = *static_cast<KeyCaptureDialog*>(user);
    PEL_DINPUT8_SLOT_DIALOG& dialog = *capture.slot;
    switch (message) {
    case PEL_MSW_CONFIG_SUB_CREATE: {
        const PEL_INPUT_BUTTON_DEF& def = layoutOf(dialog).buttons[capture.button];
        pelMswConfigAddLabel(
            page, 2,
            format(u"「%ls」として使用するキーボードのキーを押してください。\r\n", def.name)
                .c_str());
        pelMswConfigAddLabel(page, 1, u"現在設定されているキー");
        capture.edit = pelMswConfigAddEdit(page);
        pelMswConfigAddOkCancel(page, &capture.ok, &capture.cancel);
        moveDevices(dialog.page, subDialogWindow(page));
        // The baseline read's result is discarded, so a key already held is not captured.
        readPressedKey(capture);
        page->toolkit->setText(capture.edit, pelDinput8KeyName(dialog.page, capture.key));
        page->toolkit->setTimer(page->parent, kTimer, kTimerMilliseconds);
        return;
    }
    case PEL_MSW_CONFIG_SUB_TIMER:
        if (code != kTimer) return;
        if (const uint32_t key = readPressedKey(capture)) {
            capture.key = key;
            page->toolkit->setText(capture.edit, pelDinput8KeyName(dialog.page, key));
        }
        return;
    case PEL_MSW_CONFIG_SUB_CLOSE:
        pelMswConfigEndSubDialog(page);
        return;
    case PEL_MSW_CONFIG_SUB_COMMAND:
        if (code != platform::window::kDialogClicked || control == 0) return;
        if (control == capture.ok) {
            // The same swap as for pads: another button holding the captured key takes over this
            // button's old key.
            uint32_t* keys = dialog.settings.keyCodes;
            for (uint32_t other = 0; other < buttonCount(dialog); ++other)
                if (other != capture.button && keys[other] == capture.key)
                    keys[other] = keys[capture.button];
            keys[capture.button] = capture.key;
            pelMswConfigEndSubDialog(page);
        } else if (control == capture.cancel) {
            pelMswConfigEndSubDialog(page);
        }
        return;
    }
}

}  // namespace

void pelDinput8SlotRun(PEL_DINPUT8_PAGE* page, uint32_t slot) {
    // The dialog is owned here for the whole modal run; settings are a copy, so edits reach the
    // page only through slotAccept.
    auto dialog = std::make_unique<PEL_DINPUT8_SLOT_DIALOG>();
    dialog->page = page;
    dialog->slot = slot;
    dialog->settings = *page->settings;
    std::u16string title = u"キーボードの設定";
    if (slot < PEL_INPUT_PAD_SLOTS) {
        char16_t text[32];
        pelSprintf(text, std::size(text), u"コントローラ%uの設定", slot + 1);
        title = text;
    }
    pelMswConfigRunSubDialog(&page->page, title.c_str(), 256, 256, slotProcedure, dialog.get());
}

void pelDinput8ChoiceRun(PEL_DINPUT8_SLOT_DIALOG* dialog) {
    // chosen starts as the slot's current device, and the five controls start at 0.
    ChoiceDialog choice{dialog, slotDevice(*dialog), 0, 0, 0, 0, 0};
    PEL_MSW_CONFIG_PAGE* page = &dialog->page->page;
    pelMswConfigRunSubDialog(page, u"コントローラの設定", 248, 128, choiceProcedure, &choice);
    // Once the sub-dialog returns, the devices are handed back to the page window.
    moveDevices(dialog->page, pageWindow(page));
}

void pelDinput8CaptureRun(PEL_DINPUT8_SLOT_DIALOG* dialog, uint32_t button) {
    // The capture starts from the button's current code and analog flag and from the slot's
    // assigned device, which may be null.
    CaptureDialog capture{dialog,
                          button,
                          dialog->settings.padButtons[dialog->slot][button],
                          dialog->settings.padAnalog[dialog->slot][button],
                          slotDevice(*dialog),
                          0,
                          0,
                          0,
                          0};
    PEL_MSW_CONFIG_PAGE* page = &dialog->page->page;
    pelMswConfigRunSubDialog(page, u"ボタンの設定", 248, 128, captureProcedure, &capture);
    moveDevices(dialog->page, pageWindow(page));
}

void pelDinput8KeyCaptureRun(PEL_DINPUT8_SLOT_DIALOG* dialog, uint32_t button) {
    KeyCaptureDialog capture{};
    capture.slot = dialog;
    capture.button = button;
    // Starts from the key already assigned, so OK without a press keeps it.
    capture.key = dialog->settings.keyCodes[button];
    PEL_MSW_CONFIG_PAGE* page = &dialog->page->page;
    pelMswConfigRunSubDialog(page, u"ボタンの設定", 248, 128, keyCaptureProcedure, &capture);
    moveDevices(dialog->page, pageWindow(page));
}
