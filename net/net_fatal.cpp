/*
 * Ends a failed session for its caller and never returns.
 */
#include "net/net_fatal.h"

#include <string>

#include "net/lobby_records.h"
#include "net/net_error.h"
#include "platform/os/cp932.h"
#include "render3d/diagnostics/diagnostics.h"

void netFatal(NetContext& context, uint32_t code) {
    if (context.waitBox) context.waitBox->close();
    if (context.lobby) context.lobby->write(kLobbyAnswerFailure);
    if (!context.lobby && code != kNetOk && code != kNetCancelled && code != kNetThreadFatal) {
        // The text is kept as UTF-16, so it is converted to CP932 before it reaches l3dError's
        // printf-style format.
        const std::string text = platform::os::utf16ToCp932(netErrorText(code));
        l3dError("%s", text.c_str());
    }
    l3dThrowGameExcept();
}
