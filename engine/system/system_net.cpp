/*
 * Builds the NetContext a network session uses from Config: lobby pipes, game identity, wait box
 * and port. It also serves as the session's message pump over the main window and the wait box.
 */
#include "engine/system/system_net.h"

#include "engine/config/config.h"
#include "framework/msw/window.h"
#include "platform/os/run_harness.h"

SystemNetLink::SystemNetLink(Config& config, PEL_MSW_WINDOW* const& window)
    : waitBox_(config.gameTitle), window_(window) {
    // The lambdas hold Config by reference, so Config must outlive this link.
    lobby_.read = [&config](LoungeRecord* record) { return config.readLoungeData(record); };
    lobby_.write = [&config](uint32_t type) { return config.writeLoungeData(type); };
    context_.lobby = config.loungeFlag ? &lobby_ : nullptr;
    context_.gameId = static_cast<uint32_t>(config.gameId);
    context_.gameVersion = config.gameVersion;
    context_.waitBox = &waitBox_;
    context_.pump = this;
    // A port set in the run harness settings takes precedence over kNetMainPort.
    context_.mainPort = platform::os::runHarnessSettings().netPort.value_or(kNetMainPort);
}

bool SystemNetLink::pumpMessages() {
    if (window_) {
        pelMswWindowPumpMessages(window_);
        if (window_->closeRequested) {
            // The request is reset here, so the next pump does not report the same close again.
            window_->closeRequested = 0;
            return false;
        }
    }
    return waitBox_.pumpMessages();
}
