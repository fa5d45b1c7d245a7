/*
 * Builds and runs the controller page of a settings dialog. pelDinput8ConfigAddPage allocates a
 * PEL_DINPUT8_PAGE, zeroes the shared PEL_INPUT_SETTINGS and hooks the page callbacks; the dialog
 * then calls init, show/hide, command, report and close on it. Init finds DirectInput, opens the
 * keyboard, registers the attached game controllers, lays out one keyboard row and one row per pad
 * slot, and loads saved or default settings. The initialised flag is set only when init completes;
 * until then the other callbacks do nothing, and the report says initialisation failed. A row
 * button click runs that slot's setup and then refreshes the device names in the edit fields.
 */
#include "framework/config/dinput8_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "framework/core/format.h"
#include "framework/core/report.h"
#include "framework/input/dinput8.h"

using namespace platform::input;

namespace {

// Only valid when page points at the page member of a PEL_DINPUT8_PAGE placed at its start, as
// registered by pelDinput8ConfigAddPage.
PEL_DINPUT8_PAGE* dinput8PageOf(PEL_MSW_CONFIG_PAGE* page) {
    return reinterpret_cast<PEL_DINPUT8_PAGE*>(page);
}

// EnumDevices callback with the page as context. It always continues the enumeration and ignores
// pelDinput8AddDevice's result, so a controller that cannot be opened does not stop the others
// from being added.
BOOL addDevice(const DIDEVICEINSTANCEW* instance, void* context) {
    pelDinput8AddDevice(static_cast<PEL_DINPUT8_PAGE*>(context), *instance);
    return DIENUM_CONTINUE;
}

// The controls of the page's rows, in order.
std::vector<PEL_MSW_CONTROL> rowControls(const PEL_DINPUT8_PAGE& input) {
    std::vector<PEL_MSW_CONTROL> controls = {input.keyboardLabel, input.keyboardEdit,
                                             input.keyboardButton};
    // Rows exist only for the first pelDinput8PadCount slots; pad controls past that count are
    // never shown or hidden.
    for (uint32_t slot = 0; slot < pelDinput8PadCount(input.requirements); ++slot) {
        controls.push_back(input.padLabel[slot]);
        controls.push_back(input.padEdit[slot]);
        controls.push_back(input.padButton[slot]);
    }
    return controls;
}

// Each slot's field: its controller's instance name, or "なし".
void refreshFields(PEL_DINPUT8_PAGE& input) {
    for (uint32_t slot = 0; slot < pelDinput8PadCount(input.requirements); ++slot) {
        // A slot counts as assigned only when bit 0 of padFlags is set. An assigned controller
        // that was not found attached at init also gets the placeholder text.
        const PEL_DINPUT8_DEVICE_ENTRY* device =
            (input.settings->padFlags[slot] & 1)
                ? pelDinput8ConfigFindDevice(&input, input.settings->padInstances[slot])
                : nullptr;
        input.page.toolkit->setText(input.padEdit[slot],
                                    device ? device->instance.tszInstanceName : u"なし");
    }
}

void appendButtons(std::u16string& text, const PEL_INPUT_TYPE& type, PEL_DINPUT8_PAGE& input,
                   int32_t slot) {
    // The count is clamped to PEL_INPUT_BUTTONS, the length of the keyCodes and padButtons rows.
    for (uint32_t i = 0; i < std::min(type.buttonCount, PEL_INPUT_BUTTONS); ++i) {
        text += u"    ";
        text += type.buttons[i].name;
        text += u": ";
        // A negative slot selects the keyboard, whose codes are named through the keyboard device.
        // Pad codes are rendered with bit 0 of padAnalog as the analog marker.
        if (slot < 0) {
            text += pelDinput8KeyName(&input, input.settings->keyCodes[i]);
        } else {
            text += pelDinput8CodeText(input.settings->padButtons[slot][i],
                                       input.settings->padAnalog[slot][i] & 1, false);
        }
        text += u"\r\n";
    }
}

}  // namespace

// The requirements are copied by value into the page, and the settings start from all zeros. The
// page object is freed in pelDinput8PageFree.
void pelDinput8ConfigAddPage(PEL_INPUT_SETTINGS* settings, PEL_MSW_CONFIG* dialog,
                             const PEL_INPUT_REQUIREMENTS* requirements) {
    *settings = PEL_INPUT_SETTINGS{};
    auto* input = new PEL_DINPUT8_PAGE{};
    input->settings = settings;
    input->requirements = *requirements;
    PEL_MSW_CONFIG_PAGE& page = input->page;
    page.title = u"コントローラ";
    page.init = pelDinput8PageInit;
    page.close = pelDinput8PageFree;
    page.show = pelDinput8PageShow;
    page.hide = pelDinput8PageHide;
    page.isTransparent = pelDinput8PageOwnsControl;
    page.command = pelDinput8PageCommand;
    page.report = pelDinput8PageReport;
    pelListAppend(&dialog->pages, input);
}

void pelDinput8PageInit(PEL_MSW_CONFIG_PAGE* page, bool useDefaults) {
    PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    IDirectInput8* directInput = pelDinput8Object();
    // Without DirectInput no controls are created and initialised stays false. Show, hide, command
    // and ownsControl then return at once.
    if (!directInput) {
        pelReport(PEL_REPORT_WARNING,
                  u"Warning: [%s] 使用可能なDirectInput8が見つかりません。\r\n"
                  u"最新のDirectXをインストールしてください。",
                  "pluginOnInit");
        return;
    }
    // The keyboard device is tied to the dialog's native window. If it is null, key names read as
    // unknown.
    input.keyboard = pelDinput8CreateKeyboardDevice(page->toolkit->nativeHandle(page->window));
    directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, addDevice, &input, DIEDFL_ATTACHEDONLY);

    input.keyboardLabel = pelMswConfigAddLabel(page, 1, u"キーボード");
    pelMswConfigAddEditButton(page, &input.keyboardButton, &input.keyboardEdit);
    page->toolkit->setText(input.keyboardEdit, u"（コントローラ1として機能します）");
    page->toolkit->setText(input.keyboardButton, u"設定");
    pelMswConfigSkipHalfRow(&page->layout);
    // Row titles are 1-based, so slot 0 is labelled controller 1.
    for (uint32_t slot = 0; slot < pelDinput8PadCount(input.requirements); ++slot) {
        char16_t title[32];
        pelSprintf(title, std::size(title), u"コントローラ%u", slot + 1);
        input.padLabel[slot] = pelMswConfigAddLabel(page, 1, title);
        pelMswConfigAddEditButton(page, &input.padButton[slot], &input.padEdit[slot]);
        page->toolkit->setText(input.padButton[slot], u"設定");
        pelMswConfigSkipHalfRow(&page->layout);
    }
    // Defaults skip the file entirely. Loading also starts from defaults and then overlays what
    // the file holds.
    if (useDefaults) {
        pelDinput8ConfigDefault(&input);
    } else {
        pelDinput8ConfigLoad(&input, page->settingsPath, page->section);
    }
    // Set last, so the other callbacks never touch controls that were not created.
    input.initialised = true;
}

void pelDinput8PageShow(PEL_MSW_CONFIG_PAGE* page) {
    PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    if (!input.initialised) return;
    // The edit fields are rewritten from the current settings on every show.
    for (PEL_MSW_CONTROL control : rowControls(input)) pelMswConfigShowControl(page, control, true);
    refreshFields(input);
}

void pelDinput8PageHide(PEL_MSW_CONFIG_PAGE* page) {
    PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    if (!input.initialised) return;
    for (PEL_MSW_CONTROL control : rowControls(input))
        pelMswConfigShowControl(page, control, false);
}

// Only the row buttons count as belonging to this page; labels and edit fields do not, and a zero
// handle never matches.
bool pelDinput8PageOwnsControl(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL control) {
    const PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    if (!input.initialised || control == 0) return false;
    if (control == input.keyboardButton) return true;
    for (uint32_t slot = 0; slot < pelDinput8PadCount(input.requirements); ++slot)
        if (control == input.padButton[slot]) return true;
    return false;
}

void pelDinput8PageCommand(PEL_MSW_CONFIG_PAGE* page, uint32_t code, PEL_MSW_CONTROL control) {
    PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    // Only clicks are handled. Other notification codes and null controls are ignored.
    if (!input.initialised || code != platform::window::kDialogClicked || control == 0) return;
    if (control == input.keyboardButton) {
        pelDinput8SlotRun(&input, PEL_DINPUT8_KEYBOARD_SLOT);
    } else {
        // Maps the clicked button to its slot by its position in padButton. A control outside the
        // active pad rows is ignored.
        PEL_MSW_CONTROL* end = input.padButton + pelDinput8PadCount(input.requirements);
        PEL_MSW_CONTROL* found = std::find(input.padButton, end, control);
        if (found == end) return;
        pelDinput8SlotRun(&input, static_cast<uint32_t>(found - input.padButton));
    }
    // The slot run may have changed the assignment, so the field text is rebuilt.
    refreshFields(input);
}

void pelDinput8PageReport(char16_t* output, size_t size, PEL_MSW_CONFIG_PAGE* page) {
    PEL_DINPUT8_PAGE& input = *dinput8PageOf(page);
    // DirectInput is checked first, so its absence is reported as such and not as a failed init.
    if (!pelDinput8Object()) {
        pelSprintf(output, size,
                   u"-----\r\nController Setting\r\n  DirectInput8が見つかりません。\r\n\r\n");
        return;
    }
    if (!input.initialised) {
        pelSprintf(output, size,
                   u"-----\r\nController Setting\r\n  初期化に失敗しました。\r\n\r\n");
        return;
    }
    const PEL_INPUT_SETTINGS& settings = *input.settings;
    const uint32_t layouts = pelDinput8LayoutCount(input.requirements);
    std::u16string text = u"-----\r\nController Setting\r\n  Keyboard: \r\n";
    // A stored layout number at or past the usable layout count is printed as Invalid instead of
    // being used to index types.
    if (settings.keyboardType < layouts) {
        const PEL_INPUT_TYPE& type = input.requirements.types[settings.keyboardType];
        text += u"    Type: ";
        text += type.name;
        text += u"\r\n";
        appendButtons(text, type, input, -1);
    } else {
        text += u"    Type: Invalid\r\n";
    }
    for (uint32_t slot = 0; slot < pelDinput8PadCount(input.requirements); ++slot) {
        char16_t line[32];
        pelSprintf(line, std::size(line), u"  Controller%u: \r\n", slot + 1);
        text += line;
        if (!(settings.padFlags[slot] & 1)) {
            text += u"    Invalid.\r\n";
            continue;
        }
        if (settings.padTypes[slot] >= layouts) {
            text += u"    Type: Invalid\r\n";
            continue;
        }
        const PEL_INPUT_TYPE& type = input.requirements.types[settings.padTypes[slot]];
        const PEL_DINPUT8_DEVICE_ENTRY* device =
            pelDinput8ConfigFindDevice(&input, settings.padInstances[slot]);
        text += u"    Type: ";
        text += type.name;
        text += u"\r\n    Device: ";
        text += device ? device->instance.tszInstanceName : u"";
        text += u"\r\n";
        appendButtons(text, type, input, static_cast<int32_t>(slot));
    }
    // Copies at most size - 1 characters and always terminates the output. The blank trailing line
    // is added only while it still fits. Example: size 10 with 20 characters of text copies 9
    // characters and writes the terminator at output[9].
    if (size == 0) return;
    if (text.size() + 2 < size) text += u"\r\n";
    const size_t length = std::min(text.size(), size - 1);
    std::copy_n(text.begin(), length, output);
    output[length] = 0;
}

void pelDinput8PageFree(PEL_MSW_CONFIG_PAGE* page, bool save) {
    PEL_DINPUT8_PAGE* input = dinput8PageOf(page);
    // Saving requires a completed init, so a page whose init failed never writes its zeroed
    // settings to the file.
    if (save && input->initialised) pelDinput8ConfigSave(page->settingsPath, page->section, input);
    // Each opened pad device and the keyboard are released before the page itself is deleted.
    for (const auto& device : input->devices) device->device->Release();
    if (input->keyboard) input->keyboard->Release();
    delete input;
}
