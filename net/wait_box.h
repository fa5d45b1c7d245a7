#pragma once
#include <memory>
#include <string>

#include "net/net_context.h"
#include "platform/window/dialog_toolkit.h"

// The wait box of a session: a small modeless window captioned with the game title and one
// line of text, pumped by its owner. Closing it (close box or Escape) asks the program to quit.
// Without a display it is two log lines, one when shown and one when closed.
class NetWaitBox final : public NetWaitNotice {
public:
    // On the display when one opens at the first show, else headless.
    explicit NetWaitBox(std::u16string title);
    // On the given toolkit (tests drive a headless one).
    NetWaitBox(std::u16string title, platform::window::DialogToolkit& toolkit);
    ~NetWaitBox() override;
    NetWaitBox(const NetWaitBox&) = delete;
    NetWaitBox& operator=(const NetWaitBox&) = delete;

    bool show(const char16_t* message) override;
    void close() override;
    // Delivers the box's messages; false once the user closed it.
    bool pumpMessages();

    // The shown window (0 when none, or headless).
    platform::window::DialogWindow window() const { return window_; }

private:
    class Events;

    std::u16string title_;
    std::unique_ptr<platform::window::DialogToolkit> owned_;
    platform::window::DialogToolkit* toolkit_ = nullptr;
    bool triedDisplay_ = false;
    std::unique_ptr<Events> events_;
    platform::window::DialogWindow window_ = 0;
    bool shownHeadless_ = false;
    bool quitRequested_ = false;
};
