/*
 * Lays out and runs a modal message box on any DialogToolkit. runMessageBoxDialog sizes the box
 * from the toolkit's unit, adds an icon, a label and one or two buttons, and routes clicks and
 * closes to MessageBoxEvents. That object keeps the first answer, hides the window and posts quit,
 * which ends runModal; the function then destroys the window, gives the owner back its input and
 * returns the kept answer.
 */
#include "platform/window/message_box_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/window/message_box.h"

namespace platform::window {
namespace {

struct Button {
    const char16_t* text;
    int answer;
};

constexpr Button kOk[] = {{u"OK", kIdOk}};
constexpr Button kYesNo[] = {{u"はい", kIdYes}, {u"いいえ", kIdNo}};

// Only bits 0xF0 choose the icon: kMbYesNo | kMbIconWarning (0x34) masks to 0x30 and gives
// WarningIcon; 0x00 or any unlisted value gives the plain information icon.
DialogControlKind iconKind(uint32_t style) {
    switch (style & 0xF0) {
    case kMbIconError:
        return DialogControlKind::ErrorIcon;
    case kMbIconWarning:
        return DialogControlKind::WarningIcon;
    default:
        return DialogControlKind::Icon;
    }
}

class MessageBoxEvents final : public DialogEvents {
public:
    MessageBoxEvents(DialogToolkit& toolkit, int closeAnswer)
        : toolkit_(toolkit), closeAnswer_(closeAnswer) {}

    void setWindow(DialogWindow window) { window_ = window; }
    void addButton(DialogControl control, int answer) { buttons_.push_back({control, answer}); }
    int answer() const { return answer_; }

    void command(uint32_t code, DialogControl control) override {
        if (code != kDialogClicked) return;
        for (const auto& [id, answer] : buttons_)
            if (id == control) finish(answer);
    }
    void close() override { finish(closeAnswer_); }

private:
    // The first answer ends the loop; later clicks of the closing box change nothing.
    void finish(int answer) {
        // An answer_ of 0 means unanswered, which works because kIdOk, kIdYes and kIdNo are all
        // nonzero.
        if (answer_) return;
        answer_ = answer;
        toolkit_.showWindow(window_, false);
        toolkit_.postQuit();
    }

    DialogToolkit& toolkit_;
    int closeAnswer_;
    DialogWindow window_ = 0;
    std::vector<std::pair<DialogControl, int>> buttons_;
    int answer_ = 0;
};

}  // namespace

int runMessageBoxDialog(DialogToolkit& toolkit, DialogWindow owner, std::u16string_view text,
                        std::u16string_view caption, uint32_t style) {
    const bool yesNo = (style & 0x0F) == kMbYesNo;
    const Button* buttons = yesNo ? kYesNo : kOk;
    const int buttonCount = yesNo ? 2 : 1;

    // In dialog units: a margin of one, an icon of two, a line of text at most forty wide.
    const int32_t u = toolkit.unit();
    // The text is wrapped at forty units only to find its widest line, then wrapped again at that
    // width so the label is no wider than its text needs.
    int32_t textWidth = 0;
    for (const std::u16string& line : toolkit.wrapLines(text, 40 * u))
        textWidth = std::max(textWidth, toolkit.textWidth(line));
    const std::vector<std::u16string> lines = toolkit.wrapLines(text, textWidth);
    // Empty text still takes one line. With u = 16, three lines and a widest line of 300:
    // textHeight and contentHeight are 48, a Yes/No pair is 2·80 + 8 = 168 wide, the box is max(64
    // + 300 + 16, 168 + 32) = 380 wide and 80 + 28 + 16 = 124 high, and the buttons start at (380
    // − 168) / 2 = 106.
    const int32_t textHeight = static_cast<int32_t>(std::max<size_t>(lines.size(), 1)) * u;
    const int32_t contentHeight = std::max(2 * u, textHeight);
    const int32_t buttonWidth = 5 * u, buttonHeight = u * 7 / 4, gap = u / 2;
    const int32_t buttonsWidth = buttonCount * buttonWidth + (buttonCount - 1) * gap;
    const int32_t textX = 4 * u;
    const int32_t width = std::max(textX + textWidth + u, buttonsWidth + 2 * u);
    const int32_t buttonY = u + contentHeight + u;
    const int32_t height = buttonY + buttonHeight + u;

    MessageBoxEvents events(toolkit, yesNo ? kIdNo : kIdOk);
    const DialogWindow window = toolkit.createWindow(caption, width, height, owner, &events);
    // Failure returns before the owner is disabled, so nothing needs undoing.
    if (!window) return 0;
    events.setWindow(window);
    toolkit.addControl(window, iconKind(style), u"", {u, u, 2 * u, 2 * u});
    toolkit.addControl(window, DialogControlKind::Label, text,
                       {textX, u + (contentHeight - textHeight) / 2, textWidth, textHeight});
    int32_t buttonX = (width - buttonsWidth) / 2;
    for (int i = 0; i < buttonCount; ++i) {
        const DialogControl button =
            toolkit.addControl(window, DialogControlKind::Button, buttons[i].text,
                               {buttonX, buttonY, buttonWidth, buttonHeight});
        events.addButton(button, buttons[i].answer);
        if (i == 0) toolkit.setFocus(button);
        buttonX += buttonWidth + gap;
    }

    // The owner is enabled again only after the box is destroyed, then activated so input returns
    // to it.
    if (owner) toolkit.enableWindow(owner, false);
    toolkit.showWindow(window, true);
    toolkit.activateWindow(window);
    toolkit.runModal(window);
    toolkit.destroyWindow(window);
    if (owner) {
        toolkit.enableWindow(owner, true);
        toolkit.activateWindow(owner);
    }
    return events.answer();
}

}  // namespace platform::window
