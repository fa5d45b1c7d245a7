/*
 * Probes the displays that DISPLAY and WAYLAND_DISPLAY name, to explain a window start that found
 * no window system. A local X display is tried by connecting to its Unix socket, first in the
 * abstract namespace and then as a file. Any other X display is tried by starting SDL's x11 driver
 * alone and taking SDL's error. A Wayland name is placed under XDG_RUNTIME_DIR unless it is
 * absolute, then connected to.
 */
#include "platform/window/display_reach.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::window {
namespace {

// An unset variable reads as empty, so callers treat unset and empty alike.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// 0 when a server answers on the Unix socket (`abstract`: in the abstract namespace), else
// the error of the connection.
int connectionError(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // An abstract name begins with a zero byte, hence the offset of 1; the check keeps at least
    // one byte of sun_path spare, which stays zero as a file path's terminator.
    if (path.size() + offset >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) return errno;
    // The length counts only the bytes used, because an abstract name has no terminator and is
    // exactly as long as this says.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int error =
        connect(socketFd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    // The socket is only a probe, closed whether or not connect succeeded.
    close(socketFd);
    return error;
}

// The socket of an X display on this machine (":N", "unix:N", with or without ".screen"), or
// none for a display elsewhere or of another form.
std::optional<std::string> localXSocket(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string host = display.substr(0, colon);
    // Any other host is remote: "host:0" gives none.
    if (!host.empty() && host != "unix") return std::nullopt;
    const size_t end = display.find('.', colon);
    // For "unix:12.0", colon is 4 and end is 7, so number is "12"; with no '.', end is npos and
    // substr takes the rest.
    const std::string number = display.substr(colon + 1, end - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return "/tmp/.X11-unix/X" + number;
}

// The reason the driver alone cannot start, or none when it starts.
std::optional<std::string> driverFailure(const char* driver) {
    if (SDL_VideoInit(driver) == 0) {
        // Success only proves the driver can start, so it is shut down at once.
        SDL_VideoQuit();
        return std::nullopt;
    }
    return std::string("SDL: ") + SDL_GetError();
}

std::optional<std::string> xFailure(const std::string& display) {
    if (const std::optional<std::string> path = localXSocket(display)) {
        // The X library tries the abstract socket first, then the file.
        if (connectionError(*path, true) == 0) return std::nullopt;
        const int error = connectionError(*path, false);
        if (error == 0) return std::nullopt;
        return "connecting to " + *path + ": " + std::strerror(error);
    }
    return driverFailure("x11");
}

std::optional<std::string> waylandFailure(const std::string& display) {
    std::string path = display;
    // The name is never empty here, because unopenableDisplays only calls this for a non-empty
    // value.
    if (display.front() != '/') {
        const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
        if (runtime.empty()) return std::string("XDG_RUNTIME_DIR is not set");
        path = runtime + "/" + display;
    }
    const int error = connectionError(path, false);
    if (error == 0) return std::nullopt;
    return "connecting to " + path + ": " + std::strerror(error);
}

}  // namespace

std::string unopenableDisplays() {
    std::vector<std::string> reasons;
    const std::string x = environmentValue("DISPLAY");
    if (!x.empty()) {
        const std::optional<std::string> failure = xFailure(x);
        // One display that opens ends the search with no reasons, even when the other one failed.
        if (!failure) return "";
        reasons.push_back("the display \"" + x + "\" cannot be opened (" + *failure + ")");
    }
    const std::string wayland = environmentValue("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::optional<std::string> failure = waylandFailure(wayland);
        if (!failure) return "";
        reasons.push_back("the Wayland display \"" + wayland + "\" cannot be opened (" + *failure +
                          ")");
    }
    std::string text;
    // Reasons are joined by "; ", with nothing before the first.
    for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
    return text;
}

}  // namespace platform::window
