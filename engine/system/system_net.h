#pragma once
#include "net/net_context.h"
#include "net/wait_box.h"

class Config;
struct PEL_MSW_WINDOW;

// What a network session reaches of the system: the lobby through Config's pipes, the game's
// identity, the wait box, and the window messages of the main window (once it exists) and
// the wait box.
class SystemNetLink final : public NetMessagePump {
public:
    // `window` is the System's main-window slot, read at every pump.
    SystemNetLink(Config& config, PEL_MSW_WINDOW* const& window);
    SystemNetLink(const SystemNetLink&) = delete;
    SystemNetLink& operator=(const SystemNetLink&) = delete;

    NetContext& context() { return context_; }
    // False when the main window or the wait box was closed (the close request is taken).
    bool pumpMessages() override;

private:
    NetLobbyLink lobby_;
    NetWaitBox waitBox_;
    NetContext context_;
    PEL_MSW_WINDOW* const& window_;
};
