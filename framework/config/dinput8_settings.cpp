/*
 * Stores and maps the controller settings behind the page: it names input codes, scans device
 * capabilities, assigns buttons automatically, and reads and writes a profile file. Pad inputs are
 * numbered as codes, with 0 meaning unassigned. Half-axis codes run from 1 to 12, two per axis.
 * Hat directions start at PEL_INPUT_CODE_HAT, and buttons run from PEL_INPUT_CODE_BUTTON to
 * PEL_INPUT_CODE_LAST. pelDinput8AddDevice records which codes each device has, and
 * auto-assignment draws only from those. Per-device mappings are keyed by GUID and layout, so a
 * device can keep one mapping per layout. Load rebuilds that list and the slot assignments, and
 * save writes them back.
 */
#include "framework/config/dinput8_settings.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "framework/core/format.h"
#include "framework/core/report.h"
#include "framework/input/dinput8.h"
#include "platform/os/profile_file.h"

using namespace platform::input;

namespace {

// Keyboard scan codes of the four arrow keys, index-aligned with kArrowHalfAxes.
constexpr uint32_t kArrowKeys[4] = {200, 208, 203, 205};  // up, down, left, right
// Half-axis codes follow countObject's numbering: X gives codes 1 and 2, and Y gives 3 and 4.
constexpr uint32_t kArrowHalfAxes[4] = {3, 4, 1, 2};      // Y-, Y+, X-, X+

// Returns fallback when the key is absent. Callers pass an out-of-range fallback, such as the
// layout count, to detect that.
uint32_t readUnsigned(const char16_t* section, const char16_t* key, uint32_t fallback,
                      const char16_t* file) {
    return platform::os::getPrivateProfileInt(section, key, static_cast<int32_t>(fallback), file);
}

void writeUnsigned(const char16_t* section, const char16_t* key, uint32_t value,
                   const char16_t* file) {
    char16_t text[16];
    pelSprintf(text, std::size(text), u"%u", value);
    platform::os::writePrivateProfileString(section, key, text, file);
}

// Patterns with a single %u ignore b.
std::u16string keyName(const char16_t* format, uint32_t a, uint32_t b = 0) {
    char16_t text[48];
    pelSprintf(text, std::size(text), format, a, b);
    return text;
}

// Takes the lowest present code of [first, last] off the presence flags; 0 when none is left.
uint32_t take(bool (&present)[PEL_DINPUT8_CODES], uint32_t first, uint32_t last) {
    for (uint32_t code = first; code <= last; ++code) {
        if (!present[code]) continue;
        present[code] = false;
        return code;
    }
    return 0;
}

enum Category { kHalfAxis, kHat, kButton };

// Tries each category's code range in the given order. It takes and clears the lowest remaining
// code of the first category that still has one, and returns 0 when every listed category is
// exhausted. Example: with order {kButton, kHat} and no buttons left, the first free hat direction
// is taken.
uint32_t takeFirst(bool (&present)[PEL_DINPUT8_CODES], std::initializer_list<Category> order) {
    for (Category category : order) {
        uint32_t code = 0;
        switch (category) {
        case kHalfAxis:
            code = take(present, PEL_INPUT_CODE_HALF_AXIS, PEL_INPUT_CODE_HAT - 1);
            break;
        case kHat:
            code = take(present, PEL_INPUT_CODE_HAT, PEL_INPUT_CODE_BUTTON - 1);
            break;
        case kButton:
            code = take(present, PEL_INPUT_CODE_BUTTON, PEL_INPUT_CODE_LAST);
            break;
        }
        if (code) return code;
    }
    return 0;
}

// State for countObject: the entry whose present flags are filled, and how many hats and buttons
// have been numbered so far.
struct ObjectCount {
    PEL_DINPUT8_DEVICE_ENTRY* entry;
    uint32_t hats;
    uint32_t buttons;
};

// Axis index a marks both halves present, as codes 2a+1 and 2a+2; for example, the Rx axis (a = 3)
// gives 7 and 8. Hats take four consecutive codes each and buttons one each, in enumeration order.
// Hats past four, buttons past 32 and other object types are ignored.
BOOL countObject(const DIDEVICEOBJECTINSTANCEW* object, void* context) {
    auto* count = static_cast<ObjectCount*>(context);
    const platform::input::GUID* axes[] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                           &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    for (uint32_t axis = 0; axis < 6; ++axis) {
        if (object->guidType == *axes[axis]) {
            count->entry->present[2 * axis + 1] = true;
            count->entry->present[2 * axis + 2] = true;
            return DIENUM_CONTINUE;
        }
    }
    if (object->guidType == GUID_POV && count->hats < 4) {
        for (uint32_t direction = 0; direction < 4; ++direction)
            count->entry->present[PEL_INPUT_CODE_HAT + 4 * count->hats + direction] = true;
        ++count->hats;
    } else if (object->guidType == GUID_Button && count->buttons < 32) {
        count->entry->present[PEL_INPUT_CODE_BUTTON + count->buttons++] = true;
    }
    return DIENUM_CONTINUE;
}

}  // namespace

// Counts usable layouts: at most four types, taken in order. Counting stops at the first type with
// a null or empty name. Example: typeCount 3 with types[1] unnamed gives 1, so types[2] is
// unreachable.
uint32_t pelDinput8LayoutCount(const PEL_INPUT_REQUIREMENTS& requirements) {
    const uint32_t limit = std::min<uint32_t>(requirements.typeCount, 4);
    uint32_t count = 0;
    while (count < limit && requirements.types[count].name && requirements.types[count].name[0])
        ++count;
    return count;
}

uint32_t pelDinput8PadCount(const PEL_INPUT_REQUIREMENTS& requirements) {
    return std::min<uint32_t>(requirements.padCount, PEL_INPUT_PAD_SLOTS);
}

// Out-of-range layouts resolve to a static empty type with zero buttons, so callers can loop over
// buttonCount without checking the index.
const PEL_INPUT_TYPE* pelDinput8Layout(const PEL_INPUT_REQUIREMENTS& requirements,
                                       uint32_t layout) {
    static const PEL_INPUT_TYPE none{u"", nullptr, 0};
    return layout < pelDinput8LayoutCount(requirements) ? &requirements.types[layout] : &none;
}

// Counts the buttons of the layout that lack the optional flag, within the PEL_INPUT_BUTTONS
// limit.
uint32_t pelDinput8RequiredCount(const PEL_INPUT_REQUIREMENTS& requirements, uint32_t layout) {
    const PEL_INPUT_TYPE* type = pelDinput8Layout(requirements, layout);
    uint32_t count = 0;
    for (uint32_t i = 0; i < std::min(type->buttonCount, PEL_INPUT_BUTTONS); ++i)
        count += !(type->buttons[i].flags & PEL_INPUT_BUTTON_OPTIONAL);
    return count;
}

// Splits the 16 GUID bytes into four little-endian 32-bit words, printed in hex and joined by
// underscores; pelDinput8ParseGuid reverses this. Example: first bytes 78 56 34 12 give a first
// word of 12345678.
std::u16string pelDinput8GuidText(const platform::input::GUID& guid) {
    uint8_t bytes[16];
    std::memcpy(bytes, &guid, sizeof bytes);
    uint32_t words[4];
    for (int w = 0; w < 4; ++w) {
        words[w] = 0;
        for (int b = 3; b >= 0; --b) words[w] = words[w] << 8 | bytes[w * 4 + b];
    }
    char16_t text[48];
    pelSprintf(text, std::size(text), u"%x_%x_%x_%x", words[0], words[1], words[2], words[3]);
    return text;
}

// Accepts exactly four groups of one to eight hex digits in either case, separated by single
// underscores, with nothing after them. Each word is stored back little-endian, and guid is
// written only on success. Example: "1_0_0_ff" gives byte 0 = 0x01 and byte 12 = 0xff, with all
// other bytes zero.
bool pelDinput8ParseGuid(const char16_t* text, platform::input::GUID* guid) {
    uint32_t words[4] = {};
    const char16_t* p = text;
    for (int w = 0; w < 4; ++w) {
        if (w > 0 && *p++ != u'_') return false;
        int digits = 0;
        for (;; ++p, ++digits) {
            int value = -1;
            if (*p >= u'0' && *p <= u'9')
                value = *p - u'0';
            else if (*p >= u'a' && *p <= u'f')
                value = *p - u'a' + 10;
            else if (*p >= u'A' && *p <= u'F')
                value = *p - u'A' + 10;
            if (value < 0) break;
            // A ninth digit is rejected here, before the shift would push bits out of the 32-bit
            // word.
            if (digits == 8) return false;
            words[w] = words[w] << 4 | static_cast<uint32_t>(value);
        }
        if (digits == 0) return false;
    }
    if (*p != 0) return false;
    uint8_t bytes[16];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    std::memcpy(guid, bytes, sizeof bytes);
    return true;
}

// Names a code by its range. Hat and button numbers are shown as code minus 12 and code minus 28,
// and capture picks other wording for axis and hat codes. A code outside every range, including 0,
// gets the no-assignment text, and the analog suffix is still appended when requested.
std::u16string pelDinput8CodeText(uint32_t code, bool analog, bool capture) {
    std::u16string text;
    if (code >= PEL_INPUT_CODE_HALF_AXIS && code < PEL_INPUT_CODE_HAT) {
        text = keyName(capture ? u"方向ボタン%u" : u"方向%u", code);
    } else if (code >= PEL_INPUT_CODE_HAT && code < PEL_INPUT_CODE_BUTTON) {
        text = keyName(capture ? u"視点ボタン%u" : u"視点%u", code - 12);
    } else if (code >= PEL_INPUT_CODE_BUTTON && code <= PEL_INPUT_CODE_LAST) {
        text = keyName(u"ボタン%u", code - 28);
    } else {
        text = u"なし";
    }
    if (analog) text += u"(アナログ)";
    return text;
}

// DIPH_BYOFFSET with the key code as the offset asks the keyboard device for that key's display
// name. Without a keyboard device, or when the query fails, the name is unknown.
std::u16string pelDinput8KeyName(PEL_DINPUT8_PAGE* page, uint32_t key) {
    if (!page->keyboard) return u"unknown";
    DIPROPSTRING name{};
    name.diph = {sizeof(DIPROPSTRING), sizeof(DIPROPHEADER), key, DIPH_BYOFFSET};
    if (platform::input::FAILED(page->keyboard->GetProperty(DIPROP_KEYNAME, &name.diph)))
        return u"unknown";
    // Forces termination in case the returned name fills the buffer.
    name.wsz[MAX_PATH - 1] = 0;
    return name.wsz;
}

// The layout is stored even when it is out of range. The empty fallback type then zeroes every key
// code, and the report prints it as Invalid. Keys past the layout's buttonCount are set to 0.
void pelDinput8ConfigSetKeyboardType(PEL_INPUT_SETTINGS* settings, uint32_t layout,
                                     const PEL_INPUT_REQUIREMENTS* requirements) {
    settings->keyboardType = layout;
    const PEL_INPUT_TYPE* type = pelDinput8Layout(*requirements, layout);
    for (uint32_t i = 0; i < PEL_INPUT_BUTTONS; ++i)
        settings->keyCodes[i] = i < type->buttonCount ? type->buttons[i].defaultKey : 0;
}

// Unassigns the slot: flags, device GUID, button codes and analog flags are zeroed, and an invalid
// layout falls back to 0.
void pelDinput8ConfigClearButtons(uint32_t slot, uint32_t layout, PEL_INPUT_SETTINGS* settings,
                                  const PEL_INPUT_REQUIREMENTS* requirements) {
    settings->padFlags[slot] = 0;
    settings->padInstances[slot] = platform::input::GUID{};
    settings->padTypes[slot] = layout < pelDinput8LayoutCount(*requirements) ? layout : 0;
    std::fill(std::begin(settings->padButtons[slot]), std::end(settings->padButtons[slot]), 0);
    std::fill(std::begin(settings->padAnalog[slot]), std::end(settings->padAnalog[slot]), 0);
}

// Copies every entry of the mapping into the slot, not just the layout's button count.
void pelDinput8ConfigLoadButtons(uint32_t slot, PEL_INPUT_SETTINGS* settings,
                                 const PEL_DINPUT8_MAPPING* mapping) {
    std::copy(std::begin(mapping->codes), std::end(mapping->codes), settings->padButtons[slot]);
    std::copy(std::begin(mapping->analog), std::end(mapping->analog), settings->padAnalog[slot]);
}

PEL_DINPUT8_DEVICE_ENTRY* pelDinput8ConfigFindDevice(PEL_DINPUT8_PAGE* page,
                                                     const platform::input::GUID& guid) {
    for (const auto& entry : page->devices)
        if (entry->instance.guidInstance == guid) return entry.get();
    return nullptr;
}

// Matches on GUID and layout together and returns the first match.
PEL_DINPUT8_MAPPING* pelDinput8ConfigFindMapping(PEL_DINPUT8_PAGE* page,
                                                 const platform::input::GUID& guid,
                                                 uint32_t layout) {
    for (const auto& mapping : page->mappings)
        if (mapping->guid == guid && mapping->layout == layout) return mapping.get();
    return nullptr;
}

// The container holds the unique_ptr, so the returned mapping does not move when the container
// grows. Its codes and analog flags start at zero.
PEL_DINPUT8_MAPPING* pelDinput8ConfigAddMapping(const platform::input::GUID& guid,
                                                PEL_DINPUT8_PAGE* page, uint32_t layout) {
    auto mapping = std::make_unique<PEL_DINPUT8_MAPPING>();
    mapping->guid = guid;
    mapping->layout = layout;
    page->mappings.push_back(std::move(mapping));
    return page->mappings.back().get();
}

// Saves the slot's current codes into the device's mapping for the slot's layout, creating that
// mapping on first use.
void pelDinput8ConfigStoreMapping(uint32_t slot, PEL_DINPUT8_PAGE* page,
                                  const PEL_INPUT_SETTINGS* settings) {
    const platform::input::GUID& guid = settings->padInstances[slot];
    PEL_DINPUT8_MAPPING* mapping =
        pelDinput8ConfigFindMapping(page, guid, settings->padTypes[slot]);
    if (!mapping) mapping = pelDinput8ConfigAddMapping(guid, page, settings->padTypes[slot]);
    std::copy(std::begin(settings->padButtons[slot]), std::end(settings->padButtons[slot]),
              mapping->codes);
    std::copy(std::begin(settings->padAnalog[slot]), std::end(settings->padAnalog[slot]),
              mapping->analog);
}

// Moves codes from assigned optional buttons into empty required ones until no empty required
// button or no source remains. spared, or -1 for none, is never used as a source. Each pass takes
// the highest-indexed candidates. Example: required 0 and 1 empty, optional 2 and 3 assigned: 3
// moves to 1, then 2 moves to 0. Every move empties an optional button, so the loop ends.
void pelDinput8ConfigFillRequired(PEL_DINPUT8_SLOT_DIALOG* dialog, int32_t spared) {
    // Slot numbers past the pad slots have no pad row to fill.
    if (dialog->slot >= PEL_INPUT_PAD_SLOTS) return;
    const PEL_INPUT_TYPE* type = pelDinput8Layout(dialog->page->requirements, dialog->layout);
    const int32_t count = static_cast<int32_t>(std::min(type->buttonCount, PEL_INPUT_BUTTONS));
    uint32_t* codes = dialog->settings.padButtons[dialog->slot];
    uint32_t* analog = dialog->settings.padAnalog[dialog->slot];
    const auto optional = [&](int32_t i) {
        return (type->buttons[i].flags & PEL_INPUT_BUTTON_OPTIONAL) != 0;
    };
    for (;;) {
        int32_t target = -1, source = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (!optional(i) && codes[i] == 0) target = i;
            if (optional(i) && i != spared && codes[i] != 0) source = i;
        }
        if (target < 0 || source < 0) return;
        codes[target] = codes[source];
        analog[target] = analog[source];
        codes[source] = 0;
        analog[source] = 0;
    }
}

// Fills only the unassigned buttons of the dialog's slot. It draws from a copy of the device's
// present codes, so this call hands out each code at most once and leaves the device entry
// untouched. The passes run in priority order: required directions, other required buttons,
// optional directions, then the rest, each with its own category preference. Finally, optional
// codes are shifted into any required button that is still empty.
void pelDinput8ConfigAutoAssign(PEL_DINPUT8_SLOT_DIALOG* dialog,
                                const PEL_DINPUT8_DEVICE_ENTRY& device) {
    const PEL_INPUT_TYPE* type = pelDinput8Layout(dialog->page->requirements, dialog->layout);
    const uint32_t count = std::min(type->buttonCount, PEL_INPUT_BUTTONS);
    uint32_t* codes = dialog->settings.padButtons[dialog->slot];
    bool present[PEL_DINPUT8_CODES];
    std::copy(std::begin(device.present), std::end(device.present), present);
    const auto is = [&](uint32_t i, uint32_t flag) { return (type->buttons[i].flags & flag) != 0; };
    const auto assign = [&](uint32_t i, std::initializer_list<Category> order) {
        if (codes[i] == 0) codes[i] = takeFirst(present, order);
    };
    // Required direction buttons: the stick's half matching an arrow key first.
    for (uint32_t i = 0; i < count; ++i) {
        if (is(i, PEL_INPUT_BUTTON_OPTIONAL) || !is(i, PEL_INPUT_BUTTON_DIRECTION) || codes[i])
            continue;
        for (int arrow = 0; arrow < 4; ++arrow) {
            const uint32_t half = kArrowHalfAxes[arrow];
            // Example: a button whose default key is 203 gets half-axis code 1 if the device has
            // it. Clearing the half means no other button can take it here.
            if (type->buttons[i].defaultKey == kArrowKeys[arrow] && present[half]) {
                present[half] = false;
                codes[i] = half;
            }
        }
        // Used when no matching half was found; assign keeps a code already set by the arrow
        // match.
        assign(i, {kHalfAxis, kHat, kButton});
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!is(i, PEL_INPUT_BUTTON_OPTIONAL)) assign(i, {kButton, kHat, kHalfAxis});
    for (uint32_t i = 0; i < count; ++i)
        if (is(i, PEL_INPUT_BUTTON_DIRECTION)) assign(i, {kHalfAxis, kHat, kButton});
    for (uint32_t i = 0; i < count; ++i) assign(i, {kButton, kHat, kHalfAxis});
    pelDinput8ConfigFillRequired(dialog, -1);
}

// Sets the keyboard to layout 0 with its default keys and clears all PEL_INPUT_PAD_SLOTS slots,
// not only the active count. Remembered mappings are kept.
void pelDinput8ConfigDefault(PEL_DINPUT8_PAGE* page) {
    pelDinput8ConfigSetKeyboardType(page->settings, 0, &page->requirements);
    for (uint32_t slot = 0; slot < PEL_INPUT_PAD_SLOTS; ++slot)
        pelDinput8ConfigClearButtons(slot, 0, page->settings, &page->requirements);
}

void pelDinput8ConfigLoad(PEL_DINPUT8_PAGE* page, const char16_t* file, const char16_t* section) {
    pelDinput8ConfigDefault(page);
    if (!pelDinput8Object()) return;
    PEL_INPUT_SETTINGS& settings = *page->settings;
    const PEL_INPUT_REQUIREMENTS& requirements = page->requirements;
    const uint32_t layouts = pelDinput8LayoutCount(requirements);

    // The fallback is the layout count, an invalid value, so an absent key keeps the defaults. Key
    // codes are accepted only in the range 0 to 255.
    const uint32_t keyType = readUnsigned(section, u"inputKeyType", layouts, file);
    if (keyType < layouts) {
        pelDinput8ConfigSetKeyboardType(&settings, keyType, &requirements);
        for (uint32_t i = 0; i < PEL_INPUT_BUTTONS; ++i) {
            const uint32_t key = readUnsigned(section, keyName(u"inputKey%u", i).c_str(),
                                              settings.keyCodes[i], file);
            if (key <= 255) settings.keyCodes[i] = key;
        }
    }

    constexpr const char16_t* kRemembered = u"configInputPadButtonSetting";
    // Remembered mappings are numbered guid0, guid1 and so on. Reading stops at the first empty or
    // absent guid, which save writes as a terminator. Entries with an unparsable GUID or an
    // invalid layout are skipped without ending the scan.
    for (uint32_t n = 0;; ++n) {
        char16_t text[64];
        platform::os::getPrivateProfileString(kRemembered, keyName(u"guid%u", n).c_str(), u"", text,
                                              std::size(text), file);
        if (text[0] == 0) break;
        platform::input::GUID guid{};
        const uint32_t layout =
            readUnsigned(kRemembered, keyName(u"type%u", n).c_str(), layouts, file);
        if (!pelDinput8ParseGuid(text, &guid) || layout >= layouts) continue;
        PEL_DINPUT8_MAPPING* mapping = pelDinput8ConfigFindMapping(page, guid, layout);
        if (mapping) {
            *mapping = PEL_DINPUT8_MAPPING{guid, layout, {}, {}};
        } else {
            mapping = pelDinput8ConfigAddMapping(guid, page, layout);
        }
        const uint32_t count =
            std::min(pelDinput8Layout(requirements, layout)->buttonCount, PEL_INPUT_BUTTONS);
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t code =
                readUnsigned(kRemembered, keyName(u"button%u_%u", n, j).c_str(), 0, file);
            // Codes outside 1 to PEL_INPUT_CODE_LAST stay unassigned, and their analog flag is not
            // read.
            if (code < 1 || code > PEL_INPUT_CODE_LAST) continue;
            mapping->codes[j] = code;
            mapping->analog[j] =
                readUnsigned(kRemembered, keyName(u"buttonFlag%u_%u", n, j).c_str(), 0, file);
        }
    }

    bool missing = false;
    // A slot is restored only when its GUID parses, its layout is valid, the device is attached
    // now, and a remembered mapping exists for that device and layout. Otherwise the slot stays
    // cleared, and a single warning follows the loop. Slots with no saved instance are not counted
    // as missing.
    for (uint32_t slot = 0; slot < pelDinput8PadCount(requirements); ++slot) {
        char16_t text[64];
        platform::os::getPrivateProfileString(section, keyName(u"inputPad%uInstance", slot).c_str(),
                                              u"", text, std::size(text), file);
        if (text[0] == 0) continue;
        platform::input::GUID guid{};
        const uint32_t layout =
            readUnsigned(section, keyName(u"inputPad%uType", slot).c_str(), layouts, file);
        const PEL_DINPUT8_MAPPING* mapping = pelDinput8ParseGuid(text, &guid) && layout < layouts &&
                                                     pelDinput8ConfigFindDevice(page, guid)
                                                 ? pelDinput8ConfigFindMapping(page, guid, layout)
                                                 : nullptr;
        if (!mapping) {
            missing = true;
            continue;
        }
        settings.padFlags[slot] = 1;
        settings.padInstances[slot] = guid;
        settings.padTypes[slot] = layout;
        pelDinput8ConfigLoadButtons(slot, &settings, mapping);
    }
    if (missing) {
        pelReport(PEL_REPORT_WARNING,
                  u"Warning: [%s] 前回使用したコントローラが見つかりませんでした。", "loadSetting");
    }
}

void pelDinput8ConfigSave(const char16_t* file, const char16_t* section, PEL_DINPUT8_PAGE* page) {
    const PEL_INPUT_SETTINGS& settings = *page->settings;
    writeUnsigned(section, u"inputKeyType", settings.keyboardType, file);
    for (uint32_t i = 0; i < PEL_INPUT_BUTTONS; ++i)
        writeUnsigned(section, keyName(u"inputKey%u", i).c_str(), settings.keyCodes[i], file);
    constexpr const char16_t* kRemembered = u"configInputPadButtonSetting";
    uint32_t n = 0;
    // Every mapping is written with all PEL_INPUT_BUTTONS entries, whatever its layout's button
    // count.
    for (const auto& mapping : page->mappings) {
        platform::os::writePrivateProfileString(kRemembered, keyName(u"guid%u", n).c_str(),
                                                pelDinput8GuidText(mapping->guid).c_str(), file);
        writeUnsigned(kRemembered, keyName(u"type%u", n).c_str(), mapping->layout, file);
        for (uint32_t j = 0; j < PEL_INPUT_BUTTONS; ++j) {
            writeUnsigned(kRemembered, keyName(u"button%u_%u", n, j).c_str(), mapping->codes[j],
                          file);
            writeUnsigned(kRemembered, keyName(u"buttonFlag%u_%u", n, j).c_str(),
                          mapping->analog[j], file);
        }
        ++n;
    }
    // The empty entry after the last mapping ends the load scan, so leftover entries from an
    // earlier, longer list are never read back.
    platform::os::writePrivateProfileString(kRemembered, keyName(u"guid%u", n).c_str(), u"", file);
    for (uint32_t slot = 0; slot < PEL_INPUT_PAD_SLOTS; ++slot) {
        const std::u16string instance = keyName(u"inputPad%uInstance", slot);
        // Each instance key is blanked first, so an unassigned slot reads back as empty and is
        // skipped on load. Its old type key may remain, but it is then never read.
        platform::os::writePrivateProfileString(section, instance.c_str(), u"", file);
        if (!(settings.padFlags[slot] & 1)) continue;
        platform::os::writePrivateProfileString(
            section, instance.c_str(), pelDinput8GuidText(settings.padInstances[slot]).c_str(),
            file);
        writeUnsigned(section, keyName(u"inputPad%uType", slot).c_str(), settings.padTypes[slot],
                      file);
    }
}

// Opens the controller on the dialog's window and records which codes it has and the thresholds
// for its axes. If the device cannot be opened, queried or enumerated, it returns false and keeps
// nothing.
bool pelDinput8AddDevice(PEL_DINPUT8_PAGE* page, const DIDEVICEINSTANCEW& instance) {
    void* window = page->page.toolkit->nativeHandle(page->page.window);
    IDirectInputDevice8* device = pelDinput8CreatePadDevice(instance.guidInstance, window);
    if (!device) return false;
    auto entry = std::make_unique<PEL_DINPUT8_DEVICE_ENTRY>();
    entry->instance = instance;
    entry->device = device;
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ObjectCount count{entry.get(), 0, 0};
    if (platform::input::FAILED(device->GetCapabilities(&caps)) ||
        platform::input::FAILED(device->EnumObjects(countObject, &count, DIDFT_ALL))) {
        device->Release();
        return false;
    }
    // objectCount counts present codes, not physical objects: an axis adds 2 and a hat adds 4.
    entry->objectCount = static_cast<uint32_t>(
        std::count(std::begin(entry->present), std::end(entry->present), true));
    device->Unacquire();
    for (uint32_t half = 0; half < 12; ++half) {
        // A half-axis whose range cannot be read never crosses its thresholds.
        entry->low[half] = INT32_MIN;
        entry->high[half] = INT32_MAX;
        if (!entry->present[half + 1]) continue;
        DIPROPRANGE range{};
        // half / 2 picks the axis, so both halves of axis a query the LONG at byte offset a *
        // sizeof(LONG) and get the same thresholds.
        range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER),
                      static_cast<DWORD>(half / 2 * sizeof(LONG)), DIPH_BYOFFSET};
        if (platform::input::FAILED(device->GetProperty(DIPROP_RANGE, &range.diph))) continue;
        // The span is computed in 64 bits, so a full LONG range cannot overflow. Thresholds sit a
        // quarter of the span in from each end: a range of 0 to 65535 gives span 65535 and span /
        // 4 = 16383, so low is 16383 and high is 49152.
        const int64_t span = static_cast<int64_t>(range.lMax) - range.lMin;
        entry->low[half] = static_cast<int32_t>(range.lMin + span / 4);
        entry->high[half] = static_cast<int32_t>(range.lMax - span / 4);
    }
    // The entry keeps the device reference, which pelDinput8PageFree releases.
    page->devices.push_back(std::move(entry));
    return true;
}
