#include "platform/window/message_box.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/cp932.h"
#include "platform/os/termination_watch.h"
#include "platform/os/utf8.h"
#include "platform/window/child_box_guard.h"
#include "platform/window/message_box_dialog.h"
#include "platform/window/sdl_dialog_toolkit.h"
#include "platform/window/sdl_window.h"
#include "platform/window/video_subsystem.h"

namespace platform::window {
namespace {

std::mutex& ObserverLock() {
    static std::mutex lock;
    return lock;
}

MessageBoxObserver& Observer() {
    static MessageBoxObserver observer;
    return observer;
}

// Set once a termination signal has closed a box: the run is ending, and a later box (the
// warnings kept for the end of the run) would wait for a player who asked to leave.
std::atomic<bool> endingOnSignal{false};

// True when the observer took the box.
bool Observe(std::string_view cp932Text, std::string_view cp932Caption, uint32_t style) {
    std::lock_guard lock(ObserverLock());
    if (!Observer()) return false;
    Observer()(cp932Text, cp932Caption, style);
    return true;
}

Uint32 BoxKind(uint32_t style) {
    switch (style & 0xF0) {
    case kMbIconError:
        return SDL_MESSAGEBOX_ERROR;
    case kMbIconWarning:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Shows the box with SDL; the button pressed, or 0 when SDL cannot show it or a termination
// signal closed it.
int ShowWithSdl(SDL_Window* parent, const std::string& utf8Text, const std::string& utf8Caption,
                uint32_t style, const os::TerminationWatch& termination) {
    const bool yesNo = (style & 0x0F) == kMbYesNo;
    const SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk,
         "OK"}};
    const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "はい"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "いいえ"}};
    SDL_MessageBoxData data{};
    data.flags = BoxKind(style);
    data.window = parent;
    data.title = utf8Caption.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = yesNo ? 2 : 1;
    data.buttons = yesNo ? yesNoButtons : okButton;
    int pressed = 0;
    const ChildBoxGuard guard(termination);
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
    // A box closed without a button answers with its Escape button.
    return pressed == kIdOk || pressed == kIdYes ? pressed : (yesNo ? kIdNo : kIdOk);
}

// Shows the box with the drawn dialogs' toolkit, which has Japanese glyphs whatever fonts the X
// server holds; 0 when the toolkit cannot start. SDL's windows belong to the main thread (on
// Linux the one whose thread id is the process id): other threads leave the box to SDL's own.
int ShowWithToolkit(SDL_Window* parent, std::u16string_view text, std::u16string_view caption,
                    uint32_t style) {
    if (gettid() != getpid()) return 0;
    const std::unique_ptr<SdlDialogToolkit> toolkit = SdlDialogToolkit::open();
    if (!toolkit) return 0;
    toolkit->setForeignOwner(parent);
    return runMessageBoxDialog(*toolkit, 0, text, caption, style);
}

// "[caption] text", or "caption text" when the caption is bracketed already (the log's levels
// "[Err] " and "[Warn] ").
std::string StandardErrorLine(std::string caption, const std::string& text) {
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    if (caption.empty() || caption.front() != '[') caption = "[" + caption + "]";
    return caption + " " + text + "\n";
}

int Show(void* owner, std::u16string_view text, std::u16string_view caption, uint32_t style,
         bool observed) {
    const std::string utf8Text = os::utf16ToUtf8(text), utf8Caption = os::utf16ToUtf8(caption);
    const int closed = (style & 0x0F) == kMbYesNo ? kIdNo : kIdOk;
    if (!observed && !endingOnSignal.load() && displayNamed()) {
        // SIGTERM or SIGINT closes the box as its close box would.
        const os::TerminationWatch termination;
        SDL_Window* parent = owner ? static_cast<SdlWindow*>(owner)->sdlWindow() : nullptr;
        int pressed = ShowWithToolkit(parent, text, caption, style);
        if (!pressed && !termination.requested())
            pressed = ShowWithSdl(parent, utf8Text, utf8Caption, style, termination);
        if (termination.requested()) {
            endingOnSignal = true;
            return closed;
        }
        if (pressed) return pressed;
    }
    const std::string line = StandardErrorLine(utf8Caption, utf8Text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return closed;
}

}  // namespace

int messageBox(void* owner, std::string_view cp932Text, std::string_view cp932Caption,
               uint32_t style) {
    const bool observed = Observe(cp932Text, cp932Caption, style);
    return Show(owner, os::cp932ToUtf16(cp932Text), os::cp932ToUtf16(cp932Caption), style,
                observed);
}

int messageBox(void* owner, std::u16string_view text, std::u16string_view caption, uint32_t style) {
    const bool observed = Observe(os::utf16ToCp932(text), os::utf16ToCp932(caption), style);
    return Show(owner, text, caption, style, observed);
}

namespace {

template <typename Text>
void showReportBox(void* owner, Text text, Text caption, uint32_t style, bool fatal) {
    int endingSignal = 0;
    {
        const os::TerminationWatch termination;
        messageBox(owner, text, caption, style);
        endingSignal = termination.signal();
    }
    if (!fatal) os::passOnTermination(endingSignal);
}

}  // namespace

void reportBox(void* owner, std::string_view cp932Text, std::string_view cp932Caption,
               uint32_t style, bool fatal) {
    showReportBox(owner, cp932Text, cp932Caption, style, fatal);
}

void reportBox(void* owner, std::u16string_view text, std::u16string_view caption, uint32_t style,
               bool fatal) {
    showReportBox(owner, text, caption, style, fatal);
}

void setMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard lock(ObserverLock());
    Observer() = std::move(observer);
}

}  // namespace platform::window
