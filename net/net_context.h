#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/config/lounge_record.h"
#include "framework/socket/udp.h"
#include "platform/net/faulty_endpoint.h"

class Net;
struct NetHandover;

namespace platform::os {
class Clock;
}

// The pipes to the lobby program, as the session reads and answers them (System reaches them
// through Config; tests through their own pipes).
struct NetLobbyLink {
    // One whole record when one waits; false otherwise (never waits).
    std::function<bool(LoungeRecord* record)> read;
    // One record of the type with a zero payload; false when it was not written.
    std::function<bool(uint32_t type)> write;
};

// The window messages of the waits: the main window's and the wait box's.
class NetMessagePump {
public:
    virtual ~NetMessagePump() = default;
    // Delivers every waiting message; false when one of them asked the program to quit.
    virtual bool pumpMessages() = 0;
};

// The box that tells the player what the session waits for.
class NetWaitNotice {
public:
    virtual ~NetWaitNotice() = default;
    // Shows the box with the message (caption: the game title); false when it cannot.
    virtual bool show(const char16_t* message) = 0;
    // Closes the box when it is shown.
    virtual void close() = 0;
};

// Starts the delivery of a finished set-up: the session object, or null when it could not
// start (the set-up then fails as cancelled). It may take the sessions out of the hand-over.
using NetDeliveryStart = std::function<std::unique_ptr<Net>(NetHandover& handover)>;

// The host's main-session port (tests name another through the context).
inline constexpr int32_t kNetMainPort = 14141;

// What a session needs of the system that creates it. System::init fills it; tests fill it
// without one. Pointers are not owned and must outlive the session.
struct NetContext {
    NetLobbyLink* lobby = nullptr;  // null: the game was not started by the lobby
    uint32_t gameId = 0;
    uint32_t gameVersion = 0;
    NetWaitNotice* waitBox = nullptr;      // null: nothing is shown
    NetMessagePump* pump = nullptr;        // null: no window messages
    platform::os::Clock* clock = nullptr;  // null: the process's clock
    PEL_UDP_PARAMS transport{1023, 256, 256, 600, 11776};
    int32_t mainPort = kNetMainPort;
    NetDeliveryStart startDelivery;  // empty: the lock-step delivery of the role
    // Tests: what this game's main and relay-path sessions do to the datagrams they send.
    std::optional<platform::net::FaultRule> mainFaults;
    std::optional<platform::net::FaultRule> relayFaults;
    // Tests: what the sessions do to the datagrams they send once play starts (replacing the
    // set-up's rule).
    std::optional<platform::net::FaultRule> playFaults;
};
