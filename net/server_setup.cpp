// The host's set-up: waits for every client's hello on the main and the relay-path session,
// checks their game, measures their latency and tells everyone the table.
#include <array>

#include "framework/timer/frame.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/setup_steps.h"
#include "net/wire_messages.h"

namespace {

// Fixed slots for accepted sessions not yet matched to a client. Once all 46 are in use, further
// connections are closed at once.
constexpr size_t kPendingEntries = 46;

class HostSetup {
public:
    HostSetup(NetContext& context, const NetSessionPlan& plan) : context_(context), plan_(plan) {
        h_.role = NetRole::Host;
        h_.table = plan.table;
        h_.localIndex = 0;
        h_.relay.relay = plan.relay;
        // The host is player 0, and client k is table player k + 1.
        clients_ = plan.table.count - 1;
    }
    // Closes the entries not handed over, then (with the hand-over) the clients and sessions.
    ~HostSetup() {
        // Slots handed to a client or to the hand-over are reset to empty, so only sessions nobody
        // took are closed here.
        for (Entry& entry : pending_)
            if (entry.session) pelUdpClose(entry.session);
    }
    HostSetup(const HostSetup&) = delete;
    HostSetup& operator=(const HostSetup&) = delete;

    // 0 with the hand-over ready, or the failure's code.
    uint32_t run() {
        // Each step returns a nonzero code to stop the set-up. The lobby is told "waiting" before
        // clients can connect and "handshake" twice, before the descriptions and after the
        // versions.
        if (uint32_t code = open()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerWaiting)) return code;
        if (uint32_t code = awaitClients()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerHandshake)) return code;
        if (uint32_t code = describe()) return code;
        if (uint32_t code = awaitVersions()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerHandshake)) return code;
        if (uint32_t code = measureLatency()) return code;
        if (uint32_t code = sendConnectInfo()) return code;
        // Drops each client's leftover blocks, then hands every still-open slot, spectator or not
        // yet heard from, to the delivery stage.
        for (uint32_t k = 0; k < clients_; ++k) netDropBlocks(h_.clients[k]);
        keepPending();
        return kNetOk;
    }

    NetHandover& handover() { return h_; }

private:
    struct Entry {
        PEL_UDP* session = nullptr;
        uint32_t kind = 0;  // 0 no hello yet, 3 a spectator
        uint32_t key = 0;
        uint32_t id = 0;
        bool viaRelay = false;
    };

    uint32_t open() {
        if (pelUdpHost(&h_.main, context_.mainPort, &context_.transport) != PEL_OK)
            return kNetSocketFailed;
        netApplyFaults(h_.main, context_.mainFaults);
        // The relay socket is opened only when the plan's relay path exists. Otherwise the host
        // runs on the main socket alone.
        if (!netRelayPathExists(plan_.relay)) return kNetOk;
        PEL_UDP* relay = nullptr;
        const PEL_STATUS made = pelUdpHost(&relay, plan_.relay.localPort, &context_.transport);
        return netStartRelayLink(made, relay, h_, context_);
    }

    void pump() { netUpdateSessions(h_, context_); }

    // The receive pumps of a tick loop, whose send pumps close each tick.
    void receive() { netReceiveSessions(h_, context_); }

    // One pass of the pumps and the 100 ms wait; kNetCancelled when the wait was cancelled.
    uint32_t pass() {
        pump();
        // A nonzero result from any caller's step ends its loop at once.
        return netPollCancel(context_, 100) ? kNetOk : kNetCancelled;
    }

    bool allConnected() const {
        for (uint32_t k = 0; k < clients_; ++k)
            if (!h_.clients[k]) return false;
        return true;
    }

    uint32_t awaitClients() {
        while (!allConnected()) {
            if (uint32_t code = pass()) return code;
            // Relay-path sessions are marked so that a participant joining through them gets
            // connect value 1.
            acceptFrom(h_.main, false);
            if (h_.relay.session) acceptFrom(h_.relay.session, true);
            for (Entry& entry : pending_)
                if (entry.session && entry.kind == 0)
                    if (uint32_t code = readHello(entry)) return code;
            for (Entry& entry : pending_)
                if (entry.session && entry.kind == 3) netDropBlocks(entry.session);
            for (uint32_t k = 0; k < clients_; ++k)
                if (h_.clients[k]) netDropBlocks(h_.clients[k]);
            punchTowardsClients();
        }
        return kNetOk;
    }

    void acceptFrom(PEL_UDP* host, bool viaRelay) {
        PEL_UDP* peer = nullptr;
        while (pelUdpAccept(host, &peer) == PEL_OK) {
            Entry* free = freeEntry();
            if (!free) {
                pelUdpClose(peer);
                continue;
            }
            *free = Entry{peer, 0, 0, 0, viaRelay};
        }
    }

    Entry* freeEntry() {
        for (Entry& entry : pending_)
            if (!entry.session) return &entry;
        return nullptr;
    }

    void closeEntry(Entry& entry) {
        pelUdpClose(entry.session);
        entry = Entry{};
    }

    // The entry's newest block, when it is a hello: a participant's becomes its client, a
    // spectator's is kept for the relay, a punch or a stranger's closes the entry.
    uint32_t readHello(Entry& entry) {
        uint8_t block[kNetHelloSize];
        uint32_t length = 0;
        const PEL_STATUS status = pelUdpReceiveLatest(entry.session, &length, block, sizeof block);
        // An I/O error frees the slot. Other failures simply wait for the next pass.
        if (status == PEL_E_IO) {
            closeEntry(entry);
            return kNetOk;
        }
        if (status != PEL_OK) return kNetOk;
        const std::optional<NetHello> hello = netDecodeHello(block, length);
        if (!hello) return kNetOk;
        switch (hello->kind) {
        case kNetHelloParticipant:
            return takeParticipant(entry, *hello);
        case kNetHelloSpectator:
            // A spectator is accepted and kept with its key and identifier. If the accept cannot
            // be sent, the slot is closed instead.
            if (netSetupSend(entry.session, netEncodeWord(uint32_t(kNetAccept)).data(),
                             kNetWordSize) != kNetOk) {
                closeEntry(entry);
                return kNetOk;
            }
            entry.kind = 3;
            entry.key = hello->key;
            entry.id = hello->id;
            return kNetOk;
        case kNetHelloPunch:
            closeEntry(entry);
            return kNetOk;
        // Unknown kinds leave the slot occupied and untouched.
        default:
            return kNetOk;
        }
    }

    uint32_t takeParticipant(Entry& entry, const NetHello& hello) {
        for (uint32_t k = 0; k < clients_; ++k) {
            // A hello matches client k only while that slot is empty and both the key and the
            // identifier equal the plan's for player k + 1. A second hello for a filled slot falls
            // through and is closed.
            if (h_.clients[k] || hello.key != plan_.clientKeys[k] ||
                hello.id != plan_.table.players[k + 1].id)
                continue;
            h_.clients[k] = entry.session;
            h_.table.players[k + 1].connect = entry.viaRelay ? 1 : 0;
            // The slot is cleared without closing, since the session now belongs to the client
            // array.
            entry = Entry{};
            return netSetupSend(h_.clients[k], netEncodeWord(uint32_t(kNetAccept)).data(),
                                kNetWordSize);
        }
        closeEntry(entry);
        return kNetOk;
    }

    // Connection requests from the relay-path socket towards the clients still missing.
    void punchTowardsClients() {
        if (!h_.relay.session) return;
        for (uint32_t k = 0; k < clients_; ++k) {
            // Clients with no address or no relay port are never punched.
            if (h_.clients[k] || plan_.clientAddresses[k] == 0 ||
                plan_.clientRelayPorts[k] == kNoPort)
                continue;
            pelUdpSendHello(h_.relay.session, plan_.clientAddresses[k],
                            static_cast<uint16_t>(plan_.clientRelayPorts[k]));
        }
    }

    uint32_t describe() {
        for (uint32_t k = 0; k < clients_; ++k) {
            const NetDescription description{context_.gameId, context_.gameVersion, h_.table.count,
                                             k + 1};
            if (uint32_t code = netSetupSend(
                    h_.clients[k], netEncodeDescription(description).data(), kNetDescriptionSize))
                return code;
        }
        return kNetOk;
    }

    uint32_t awaitVersions() {
        std::array<bool, kNetMaxPlayers - 1> answered{};
        for (;;) {
            bool all = true;
            for (uint32_t k = 0; k < clients_; ++k) {
                // Clients that have already answered are not read again. All are checked before
                // the wait, so the loop ends without a pass once the last answer is in.
                if (!answered[k])
                    if (uint32_t code = readVersion(k, answered[k])) return code;
                all = all && answered[k];
            }
            if (all) return kNetOk;
            if (uint32_t code = pass()) return code;
        }
    }

    uint32_t readVersion(uint32_t k, bool& answered) {
        uint8_t message[256];
        uint32_t length = 0;
        if (pelUdpReceiveReliable(h_.clients[k], &length, message, sizeof message) != PEL_OK)
            return kNetDisconnected;
        // A successful read of length 0 means no answer yet.
        if (length == 0) return kNetOk;
        const std::optional<NetVersionAnswer> answer = netDecodeVersionAnswer(message, length);
        if (!answer) return kNetDisconnected;
        // A different game and a different version give separate codes.
        if (answer->gameId != context_.gameId) return kNetWrongGame;
        if (answer->gameVersion != context_.gameVersion) return kNetWrongVersion;
        answered = true;
        return kNetOk;
    }

    // Echoes the participants' tick numbers every second tick until each has sent its result.
    uint32_t measureLatency() {
        std::array<bool, kNetMaxPlayers - 1> done{};
        std::array<std::optional<uint32_t>, kNetMaxPlayers - 1> highest{};
        PEL_FRAME frame;
        pelFrameInit(&frame, kNetSetupTicksPerSecond);
        // Runs at kNetSetupTicksPerSecond: the receive pumps first, each client's step, then the
        // send pumps, a cancel check and the frame wait.
        for (uint64_t tick = 0;; ++tick) {
            receive();
            bool all = true;
            for (uint32_t k = 0; k < clients_; ++k) {
                // Clients that are done are skipped. Echoes go out on even ticks only.
                if (!done[k])
                    if (uint32_t code = latencyTick(k, tick % 2 == 0, done[k], highest[k]))
                        return code;
                all = all && done[k];
            }
            if (all) return kNetOk;
            pelUdpSendPump(h_.main);
            if (h_.relay.session) pelUdpSendPump(h_.relay.session);
            if (!netPollCancel(context_, 0)) return kNetCancelled;
            pelFrameStep(&frame);
            pelFrameWait(&frame);
        }
    }

    uint32_t latencyTick(uint32_t k, bool echoTick, bool& done, std::optional<uint32_t>& highest) {
        PEL_UDP* client = h_.clients[k];
        uint8_t message[256];
        uint32_t length = 0;
        if (pelUdpReceiveReliable(client, &length, message, sizeof message) != PEL_OK)
            return kNetDisconnected;
        // A reliable message ends the measurement: its word is the latency the participant
        // reports, stored in its table row.
        if (length != 0) {
            const std::optional<uint32_t> latency = netDecodeWord(message, length);
            if (!latency) return kNetDisconnected;
            h_.table.players[k + 1].latency = *latency;
            netDropBlocks(client);
            done = true;
            return kNetOk;
        }
        uint8_t block[kNetWordSize];
        if (pelUdpReceiveLatest(client, &length, block, sizeof block) == PEL_OK) {
            const std::optional<uint32_t> tick = netDecodeWord(block, length);
            // Keeps the highest tick seen, so a late, reordered block cannot lower it. If 7 was
            // seen, a later 5 is ignored. UINT32_MAX is never taken.
            if (tick && *tick != UINT32_MAX && (!highest || *tick > *highest)) highest = *tick;
        }
        // Nothing is echoed before a first tick has arrived.
        if (!echoTick || !highest) return kNetOk;
        return netSetupSend(client, netEncodeWord(*highest).data(), kNetWordSize);
    }

    uint32_t sendConnectInfo() {
        NetConnectInfo info{};
        for (uint32_t i = 0; i < h_.table.count; ++i) {
            const NetPlayerRecord& player = h_.table.players[i];
            // The info carries every player's connect and latency values, the host's own row 0
            // included.
            netLogConnectInfo("serverSetup", i, player.connect, player.latency);
            info.connect[i] = player.connect;
            info.latency[i] = player.latency;
        }
        for (uint32_t k = 0; k < clients_; ++k)
            if (uint32_t code = netSetupSend(h_.clients[k], netEncodeConnectInfo(info).data(),
                                             kNetConnectInfoSize))
                return code;
        for (;;) {
            bool flushed = true;
            for (uint32_t k = 0; k < clients_; ++k) {
                // The info is in flight until every client has acknowledged everything sent, and
                // any client leaving raw state 4 fails the set-up.
                if (pelUdpGetRawState(h_.clients[k]) != 4) return kNetDisconnected;
                flushed = flushed && pelUdpGetUnacknowledged(h_.clients[k]) == 0;
            }
            if (flushed) return kNetOk;
            if (uint32_t code = pass()) return code;
        }
    }

    // The entries left for the spectator relay.
    void keepPending() {
        for (Entry& entry : pending_) {
            if (!entry.session) continue;
            // The slot is reset so that the destructor does not close a session now owned by the
            // hand-over.
            h_.pending.push_back({entry.session, entry.kind, entry.key, entry.id, entry.viaRelay});
            entry = Entry{};
        }
    }

    NetContext& context_;
    const NetSessionPlan& plan_;
    NetHandover h_;
    uint32_t clients_ = 0;
    std::array<Entry, kPendingEntries> pending_{};
};

}  // namespace

std::unique_ptr<Net> serverSetup(NetContext& context, const NetSessionPlan& plan) {
    uint32_t code = kNetOk;
    {
        HostSetup setup(context, plan);
        code = setup.run();
        if (code == kNetOk) {
            if (std::unique_ptr<Net> net = netStartDelivery(context, setup.handover())) return net;
            // A null result from netStartDelivery is reported to the lobby as cancelled.
            code = kNetCancelled;
        }
    }  // every session closes here
    context.lobby->write(netSetupFailureRecord(code));
    return nullptr;
}
