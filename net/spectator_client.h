#pragma once
// A spectator: its reader thread takes the host's stream into a ring; the game reads start, go,
// frames and resets from it and replays them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/core/thread.h"
#include "framework/timer/frame.h"
#include "net/net.h"
#include "net/net_context.h"
#include "net/net_player_table.h"
#include "net/relay_link.h"
#include "net/setup_handover.h"
#include "net/stream_ring.h"
#include "platform/os/event.h"

// The spectator's flag word.
inline constexpr uint32_t kNetSpectatorThread = 0x1;
inline constexpr uint32_t kNetSpectatorError = 0x2;
inline constexpr uint32_t kNetSpectatorCancelled = 0x4;
inline constexpr uint32_t kNetSpectatorEnd = 0x8;
inline constexpr uint32_t kNetSpectatorBuffering = 0x10;
inline constexpr uint32_t kNetSpectatorStop = 0x20;
// A fatal report on the thread (shown and logged there) ended it; the game ends the session.
inline constexpr uint32_t kNetSpectatorThreadFatal = 0x40;

// Frames a buffering spectator waits for before the game goes on.
inline constexpr uint32_t kNetBufferFrames = 120;

// The data the spectator's thread shares with the game thread.
struct NetSpectatorData {
    NetSpectatorData(NetContext& context, NetHandover& handover);
    ~NetSpectatorData();
    NetSpectatorData(const NetSpectatorData&) = delete;
    NetSpectatorData& operator=(const NetSpectatorData&) = delete;

    // One tick of the thread's work under the lock: the lobby, then the host's messages into
    // the ring and the buffering scan.
    void poll();
    // The receive pumps (the send pumps follow at once), sending one datagram in 8 ticks.
    void pumpSessions();
    // The keep-alive when nothing waits for acknowledgement.
    void keepAlive();

    NetContext& context;
    const NetPlayerTable table;
    const uint32_t delay;
    std::mutex lock;  // guards everything below
    uint32_t flags = 0;
    PEL_THREAD* thread = nullptr;
    PEL_UDP* accepted = nullptr;  // main or the relay path's
    PEL_UDP* main = nullptr;
    NetRelayLink relay;
    PEL_FRAME pacer{};
    uint32_t tickCounter = 0;  // 0 to 7
    uint32_t seed = 0;
    NetByteRing ring;
    std::atomic<uint32_t> current[kNetMaxPlayers] = {};  // the frame the sources read
    platform::os::Event event{false, false};
};

// The spectator thread's loop, 120 ticks a second until the stop flag is set or a fatal report
// on the thread ends it.
uint32_t netSpectatorThread(void* data);

class NetSpectatorClient final : public Net {
public:
    explicit NetSpectatorClient(NetContext& context) : context_(context) {}
    ~NetSpectatorClient() override;

    // Builds the data from the hand-over and starts the thread: lobby record 4 and true.
    bool init(NetHandover& handover);

    void close() override;
    void setLocalInput(const NetInputSource&) override {}
    int32_t getPlayerCount() override;
    int32_t getLocalPlayerIndex() override { return -2; }
    uint32_t getPlayerId(int32_t player) override;
    const char16_t* getPlayerName(int32_t player) override;
    int32_t getPlayerConnect(int32_t) override { return 0; }
    uint32_t getPlayerLatency(int32_t player) override;
    uint32_t getInputDelay() override;
    void start() override;
    void resetRound() override;
    uint32_t getSharedSeed() override;
    void setReady() override {}
    bool isReady() override { return true; }
    bool nextFrame() override;
    bool getPlayerInput(NetInputSource* source, int32_t player) override;

    NetSpectatorData* data() const { return data_.get(); }

private:
    using Lock = std::unique_lock<std::mutex>;
    // Reads the next record of at most `room` bytes into `out`, waiting while the stream is
    // buffering or the record has not come; the fatal paths write their record and throw.
    uint32_t receive(Lock& lock, uint32_t room, uint8_t* out);
    // Releases the lock, writes the record to the lobby and throws the game exception.
    [[noreturn]] void fatal(Lock& lock, uint32_t record);
    // Releases the lock for one wait with the window messages.
    void wait(Lock& lock);
    void clearCurrent();

    NetContext& context_;
    std::unique_ptr<NetSpectatorData> data_;
    NetPlayerTable table_{};
    bool waitShown_ = false;
};
