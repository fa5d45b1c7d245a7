#pragma once
// The session data that a host's or participant's delivery thread shares with the game thread,
// and the tick that runs the lock-step states over it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "framework/core/thread.h"
#include "framework/socket/udp.h"
#include "framework/timer/frame.h"
#include "net/net_context.h"
#include "net/net_player_table.h"
#include "net/net_ring.h"
#include "net/net_thread.h"
#include "net/play_messages.h"
#include "net/relay_link.h"
#include "platform/os/event.h"

// The flag word of a session side.
inline constexpr uint32_t kNetFlagThread = 0x1;
inline constexpr uint32_t kNetFlagStarted = 0x2;
inline constexpr uint32_t kNetFlagLocalReady = 0x4;
inline constexpr uint32_t kNetFlagRunning = 0x8;
inline constexpr uint32_t kNetFlagStalled = 0x10;
inline constexpr uint32_t kNetFlagStallWait = 0x20;
inline constexpr uint32_t kNetFlagResetDone = 0x40;
inline constexpr uint32_t kNetFlagFirstBundle = 0x80;
inline constexpr uint32_t kNetFlagTooFarAhead = 0x4000;
inline constexpr uint32_t kNetFlagResetting = 0x8000;
inline constexpr uint32_t kNetFlagStop = 0x10000;
inline constexpr uint32_t kNetFlagReadyRequest = 0x20000;
inline constexpr uint32_t kNetFlagResetRequest = 0x40000;
inline constexpr uint32_t kNetFlagStartRequest = 0x8000000;

inline constexpr uint32_t kNetBundleRing = 257;     // holds 256 bundles
inline constexpr uint32_t kNetBehindLimit = 60;     // bundles or messages before a stall
inline constexpr uint32_t kNetStallTicks = 240;     // stall wait after everyone drained
inline constexpr uint32_t kNetMaxInputDelay = 120;  // frames; a larger latency is refused

enum class NetPlayState { Start, Wait, Ready, Play };

class DataCommon {
public:
    // Takes the main and relay-path sessions (closed with the data).
    DataCommon(NetContext& context, const NetPlayerTable& table, PEL_UDP* main,
               const NetRelayLink& relay);
    virtual ~DataCommon();
    DataCommon(const DataCommon&) = delete;
    DataCommon& operator=(const DataCommon&) = delete;

    // One tick of the locked part of the delivery thread: the states (again at once while one
    // leaves to the next), the keep-alives and the lobby poll, then the tick parity flips.
    // True when the game thread is to be woken. Nothing happens while an error is set.
    bool tick();
    // The receive pumps of the sessions; `send` tells which send pumps the tick then runs.
    struct Sends {
        bool main = false;
        bool relay = false;
    };
    Sends receivePumps();
    void sendPumps(const Sends& sends);

    // Sets the error code when none is set.
    void fail(uint32_t code) {
        if (error == 0) error = code;
    }
    // Shows the wait box with the text unless it is shown; closes it. Main thread only.
    void showWait(const char16_t* text);
    void closeWait();
    // The sessions whose pumps a waiting close runs.
    virtual void pumpSessions();
    // The orderly close: stop the thread, record 5, deliver what is unacknowledged.
    virtual void shutDown();

    NetContext& context;
    uint32_t error = 0;
    std::mutex lock;  // guards everything below
    NetInputSource localSource{};
    uint32_t localButtons = 0;
    NetRing<uint32_t> localInputs;
    uint32_t flags = 0;
    PEL_THREAD* thread = nullptr;
    NetPlayState state = NetPlayState::Start;
    PEL_UDP* main = nullptr;
    NetRelayLink relay;
    PEL_FRAME pacer{};
    uint32_t parity = 0;
    uint32_t seed = 0;
    NetRing<NetBundle> bundles{kNetBundleRing};
    platform::os::Event event{false, false};
    std::atomic<uint32_t> current[kNetMaxPlayers] = {};  // the game's bundle, read by the sources
    bool waitShown = false;
    const uint32_t delay;
    const NetPlayerTable table;

protected:
    // Runs one state; the next state, or nothing to stay.
    virtual std::optional<NetPlayState> runState(NetPlayState state) = 0;
    // Host: a client's error becomes the session's error 5.
    virtual bool anyClientFailed() { return false; }
    virtual void keepAlive() {}
    virtual void pollLounge() {}

    // Empties the local input queue and puts `zeros` zero words into it.
    void prefillInputs(uint32_t zeros);
    // Pushes the packed local input and takes the oldest word out.
    uint32_t nextLocalInput();
    void clearCurrent();
    // Stops and waits for the thread; the caller holds no lock.
    void stopThread();
    // One lobby record when one waits.
    bool readLobby(LoungeRecord& record);
    // One pass of a waiting close: the session pumps, then the window messages and 20 ms; a
    // quit request cancels.
    void waitPass();
};

// A reliable message taken by a state: its length (0 when none waits).
enum class NetTake { Ok, TooLong, Broken };

// Takes the next reliable message of up to `room` bytes, passing over single-byte messages of
// the other side's keep-alive code.
NetTake netTakeMessage(PEL_UDP* session, uint8_t keepAlive, uint8_t* buffer, uint32_t room,
                       uint32_t& length);

// The error a message longer than the state takes is: 9 in states that expect nothing, 5
// elsewhere; a broken session is 5.
inline uint32_t netTakeError(NetTake take, uint32_t tooLongError) {
    return take == NetTake::Broken ? 5u : tooLongError;
}
