#pragma once
// The host's side of the spectator stream: the stream kept in pages for the whole session, the
// spectators waiting to prove themselves, the lobby's announced spectators, and the active ones
// fed from the first page.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/socket/udp.h"
#include "net/net_context.h"
#include "net/net_player_table.h"

inline constexpr uint32_t kNetPageBytes = 8092;
inline constexpr uint32_t kNetHubPending = 32;
inline constexpr uint32_t kNetHubTargets = 32;
inline constexpr uint32_t kNetHubActive = 16;
inline constexpr uint32_t kNetHubIdleMs = 10000;
inline constexpr uint32_t kNetHubPhases = 16;  // one datagram in 17 pumps

class NetRelayHub {
public:
    NetRelayHub(NetContext& context, const NetPlayerTable& table);
    // Closes every session it still holds.
    ~NetRelayHub();
    NetRelayHub(const NetRelayHub&) = delete;
    NetRelayHub& operator=(const NetRelayHub&) = delete;

    // Appends stream bytes (nothing once closing); a record may continue on the next page.
    void append(const uint8_t* bytes, uint32_t size);
    // Takes a session that has said nothing yet (closed when 32 wait already).
    void addPending(PEL_UDP* session);
    // Binds a waiting session to the key and identifier of its hello: false (and the session
    // closed) when it is not waiting for one or another bound session has the identifier.
    bool bindKeys(PEL_UDP* session, uint32_t key, uint32_t id);
    // The lobby announces a spectator (record 11); port -1: none.
    void addTarget(uint32_t key, uint32_t id, uint32_t address, int32_t port);
    // The lobby says a spectator has gone (record 12).
    void removeSpectator(uint32_t id);
    // Accepts, advances the waiting spectators, punches towards one target and feeds the
    // active ones. True while any spectator is active.
    bool pump(PEL_UDP* main, PEL_UDP* relay);
    // From now on nothing is appended and the active spectators get the end mark.
    void setClosing() { closing_ = true; }

    // For tests.
    uint32_t pendingCount() const { return static_cast<uint32_t>(pending_.size()); }
    // The state (0 to 3) of the pending entry with that identifier, or -1.
    int32_t pendingState(uint32_t id) const;
    uint32_t targetCount() const { return static_cast<uint32_t>(targets_.size()); }
    uint32_t activeCount() const { return static_cast<uint32_t>(active_.size()); }
    uint32_t pageCount() const { return static_cast<uint32_t>(pages_.size()); }

private:
    struct Pending {
        PEL_UDP* session;
        uint32_t state;
        uint32_t key;
        uint32_t id;
        uint32_t time;  // milliseconds of the last activity
    };
    struct Target {
        uint32_t key;
        uint32_t id;
        uint32_t address;
        int32_t port;
    };
    struct Active {
        bool endSent;
        PEL_UDP* session;
        uint32_t countdown;
        uint32_t page;
        uint32_t offset;
        uint32_t id;
    };
    struct Page {
        uint32_t count = 0;
        uint8_t data[kNetPageBytes];
    };

    uint32_t now();
    // One pending entry's step; false when it was removed.
    bool advance(size_t index);
    bool activate(size_t index);
    void removePending(size_t index, bool closeSession);
    void punchNextTarget(PEL_UDP* relay);
    // One active spectator's pump; false when it was removed.
    bool feed(Active& spectator);
    bool queueStream(Active& spectator);
    uint32_t freePhase() const;

    NetContext& context_;
    const NetPlayerTable table_;
    bool closing_ = false;
    std::vector<Pending> pending_;
    std::vector<Target> targets_;
    size_t cursor_ = 0;
    std::vector<Active> active_;
    std::vector<std::unique_ptr<Page>> pages_;
};
