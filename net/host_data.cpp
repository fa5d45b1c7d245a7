/*
 * Runs the host's side of lock-step play over the shared data. Start waits for the game's start
 * request and sends the seed. Ready collects each client's ready byte and sends go. Play merges
 * client inputs into a bundle on every other tick, then sends it to clients and the relay hub and
 * queues it for the game. A stall state machine pauses bundles when clients or the game fall
 * behind, and resumes once everyone has drained. Client errors are kept per record;
 * anyClientFailed decides when one fails the session. shutDown drains the hub and then the
 * clients' unacknowledged data.
 */
#include "net/host_data.h"

#include <utility>

#include "framework/core/report.h"
#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/setup_steps.h"
#include "platform/os/clock.h"

namespace {

constexpr uint32_t kConnected = 4;  // a session's raw state

}  // namespace

// The handover's sessions are taken with std::exchange, which leaves null behind so the handover
// no longer holds them. Client k is player k + 1.
HostData::HostData(NetContext& context, NetHandover& handover)
    : DataCommon(context, handover.table, std::exchange(handover.main, nullptr),
                 std::exchange(handover.relay, NetRelayLink{})),
      hub(std::make_unique<NetRelayHub>(context, handover.table)),
      clientCount(handover.table.count - 1) {
    for (uint32_t k = 0; k < clientCount; ++k)
        clients[k].session = std::exchange(handover.clients[k], nullptr);
    for (NetPendingPeer& peer : handover.pending) {
        PEL_UDP* session = std::exchange(peer.session, nullptr);
        hub->addPending(session);
        // Only peers of kind 3 have their key and id bound in the hub; every pending peer is
        // added.
        if (peer.kind == 3) hub->bindKeys(session, peer.key, peer.id);
    }
}

// The hub's and the clients' sessions are peers of the main or relay session: they go first.
HostData::~HostData() {
    hub.reset();
    for (uint32_t k = 0; k < clientCount; ++k)
        if (clients[k].session) pelUdpClose(std::exchange(clients[k].session, nullptr));
}

// The host has no work in Wait; the state simply stays.
std::optional<NetPlayState> HostData::runState(NetPlayState state) {
    switch (state) {
    case NetPlayState::Start:
        return workStart();
    case NetPlayState::Ready:
        return workReady();
    case NetPlayState::Play:
        return workPlay();
    case NetPlayState::Wait:
        break;
    }
    return std::nullopt;
}

void HostData::clientError(uint32_t k, uint32_t code) {
    if (clients[k].error == 0) clients[k].error = code;
}

bool HostData::anyClientFailed() {
    // Between rounds a client may leave cleanly: after the last round's reset a participant
    // closes its session while this side's game is still leaving resetRound or the hub still
    // delivers the stream to spectators. A broken session then fails the whole session only
    // once the game asks for another round; a client that broke the protocol fails it at once.
    // The client's error is logged only once it has failed the session.
    if (error != 0) return false;
    // A pending start request counts as in a round, so a client that left between rounds fails the
    // session as soon as the game asks to start.
    const bool inRound = (flags & (kNetFlagStarted | kNetFlagStartRequest)) != 0;
    // Only the first failing client is reported, with its number counted from 1. Whatever its own
    // code, the session's error becomes kNetDisconnected.
    for (uint32_t k = 0; k < clientCount; ++k) {
        if (clients[k].error == 0) continue;
        if (!inRound && clients[k].error == kNetDisconnected) continue;
        pelReport(PEL_REPORT_MESSAGE, u"Message: [%s] クライアント%uエラー: \"%ls\"",
                  "`anonymous-namespace'::Data::clientError", k + 1,
                  netErrorText(clients[k].error));
        fail(kNetDisconnected);
        return true;
    }
    return false;
}

// A client whose send fails is marked disconnected and is skipped in later sends.
void HostData::sendAll(const uint8_t* bytes, uint32_t size) {
    for (uint32_t k = 0; k < clientCount; ++k)
        if (clients[k].error == 0 && netSetupSend(clients[k].session, bytes, size) != kNetOk)
            clientError(k, kNetDisconnected);
}

std::optional<NetPlayState> HostData::workStart() {
    // With a one-byte buffer, any message other than a keep-alive is an error before the start. An
    // oversized message or a non-empty one gives kNetProtocolError, and a broken session gives
    // kNetDisconnected.
    for (uint32_t k = 0; k < clientCount; ++k) {
        if (clients[k].error != 0) continue;
        uint8_t message[1];
        uint32_t length = 0;
        const NetTake take = netTakeMessage(clients[k].session, kNetKeepAliveToHost, message,
                                            sizeof message, length);
        if (take != NetTake::Ok || length != 0)
            clientError(k, netTakeError(take, kNetProtocolError));
    }
    if ((flags & kNetFlagStartRequest) == 0) return std::nullopt;
    flags = (flags & ~kNetFlagStartRequest) | kNetFlagStarted;
    // The seed comes from the calendar clock. The same encoded start goes to the clients and into
    // the hub's stream.
    seed = static_cast<uint32_t>(netClock(context).calendarSeconds());
    // Parity restarts at 0 so the game thread's wake schedule starts fresh in Ready.
    parity = 0;
    const auto start = netEncodeRoundStart(seed);
    sendAll(start.data(), kNetRoundStartSize);
    hub->append(start.data(), kNetRoundStartSize);
    return NetPlayState::Ready;
}

void HostData::takeReadyMessages(uint32_t k) {
    NetClientRecord& client = clients[k];
    for (;;) {
        uint8_t message[1];
        uint32_t length = 0;
        const NetTake take =
            netTakeMessage(client.session, kNetKeepAliveToHost, message, sizeof message, length);
        if (take != NetTake::Ok) {
            clientError(k, netTakeError(take, kNetDisconnected));
            return;
        }
        if (length == 0) return;
        // A second ready byte from the same client is as much a protocol error as any other byte.
        if (message[0] != kNetReady || (client.flags & kNetClientReady) != 0) {
            clientError(k, kNetProtocolError);
            return;
        }
        client.flags |= kNetClientReady;
    }
}

std::optional<NetPlayState> HostData::workReady() {
    for (uint32_t k = 0; k < clientCount; ++k)
        if (clients[k].error == 0) takeReadyMessages(k);
    // The game's ready request becomes the local ready flag here, under the lock.
    if ((flags & kNetFlagReadyRequest) != 0)
        flags = (flags & ~kNetFlagReadyRequest) | kNetFlagLocalReady;
    if ((flags & kNetFlagLocalReady) == 0) return std::nullopt;
    for (uint32_t k = 0; k < clientCount; ++k)
        if (clients[k].error == 0 && (clients[k].flags & kNetClientReady) == 0) return std::nullopt;
    sendAll(kNetGo);
    hub->append(&kNetGo, 1);
    flags |= kNetFlagRunning;
    parity = 0;
    pelReport(PEL_REPORT_INFORMATION, u"Information: [%s] Set Input Latency: %uframe", "workReady",
              delay);
    // The local inputs are prefilled with `delay` zeros, so the host's own input reaches bundles
    // `delay` bundles late. The ring of undelivered bundles is cleared.
    prefillInputs(delay);
    bundles.clear();
    stallCountdown = 0;
    for (uint32_t k = 0; k < clientCount; ++k) {
        clients[k].flags |= kNetClientFresh;
        clients[k].input = 0;
        clients[k].lead = 0;
    }
    return NetPlayState::Play;
}

std::optional<NetPlayState> HostData::workPlay() {
    // A reset waits until no working client still has the ready flag; each one drops it when its
    // reset acknowledgement arrives. Then the round ends and Start runs again.
    if ((flags & kNetFlagResetRequest) != 0) {
        bool anyReady = false;
        for (uint32_t k = 0; k < clientCount; ++k)
            anyReady = anyReady || (clients[k].error == 0 && (clients[k].flags & kNetClientReady));
        if (!anyReady) {
            finishReset();
            return NetPlayState::Start;
        }
    }
    bool trigger = false;
    for (uint32_t k = 0; k < clientCount; ++k)
        if (clients[k].error == 0 && playClient(k)) trigger = true;
    // The game-side backlog is not checked during a reset, because makeBundle then stops queueing
    // bundles for the game.
    if ((flags & kNetFlagResetRequest) == 0 && stallTrigger()) trigger = true;
    stallTransition(trigger);
    // Bundles are made only on even-parity ticks and never while stalled.
    if (parity != 0 || (flags & kNetFlagStalled) != 0) return std::nullopt;
    makeBundle();
    return std::nullopt;
}

void HostData::takeInputs(NetClientRecord& client, uint32_t k) {
    for (;;) {
        uint8_t block[kNetInputSize];
        uint32_t length = 0;
        if (pelUdpReceive(client.session, &length, block, sizeof block) != PEL_OK) {
            clientError(k, kNetDisconnected);
            return;
        }
        if (length == 0) return;
        const std::optional<NetInputMessage> input = netDecodeInput(block, length);
        if (!input || (client.flags & kNetClientReady) == 0) continue;
        // Inputs older than the newest one taken are dropped, since they arrive unreliably and may
        // be out of order.
        if (netFrameIsOlder(input->frameNo, client.frameNo)) continue;
        // The first input after a bundle replaces the merged word, and later ones OR into it: 0x1
        // then 0x4 give 0x5. With no new input, Fresh stays set and the next bundle repeats the
        // last word.
        if ((client.flags & kNetClientFresh) != 0) {
            client.flags &= ~kNetClientFresh;
            client.input = 0;
        }
        client.input |= input->word;
        client.frameNo = input->frameNo;
        client.lead = input->lead;
    }
}

bool HostData::playClient(uint32_t k) {
    NetClientRecord& client = clients[k];
    takeInputs(client, k);
    bool trigger = false;
    while (client.error == 0) {
        uint8_t message[kNetMessageBytes];
        uint32_t length = 0;
        const NetTake take =
            netTakeMessage(client.session, kNetKeepAliveToHost, message, sizeof message, length);
        if (take != NetTake::Ok) {
            clientError(k, kNetDisconnected);
            break;
        }
        if (length == 0) break;
        // A message counts only if it is one byte long, or if its first byte is kNetIgnored.
        // Anything else, or any message from a client that is not ready, becomes code 0 and so a
        // protocol error.
        uint8_t code = length == 1 || message[0] == kNetIgnored ? message[0] : 0;
        if ((client.flags & kNetClientReady) == 0) code = 0;
        switch (code) {
        case kNetResetAcknowledged:
            client.flags &= ~(kNetClientReady | kNetClientFresh);
            client.input = 0;
            client.lead = 0;
            break;
        case kNetIgnored:
            break;
        case kNetTooFarAhead:
            trigger = true;
            break;
        case kNetDrained:
            client.flags &= ~kNetClientDraining;
            break;
        default:
            clientError(k, kNetProtocolError);
        }
    }
    if (client.error != 0 || (client.flags & kNetClientReady) == 0) return trigger;
    const uint32_t waiting = pelUdpGetUnacknowledged(client.session);
    const bool stalled = (flags & kNetFlagStalled) != 0;
    const bool stallWait = (flags & kNetFlagStallWait) != 0;
    // A client asks for a stall in three cases. Outside a stall it does so when more than 60
    // reliable messages are unacknowledged. In a stall before the wait, it does so while any are
    // unacknowledged. In the wait, it does so until it reports drained.
    return trigger || (!stalled && waiting > kNetBehindLimit) ||
           (stalled && !stallWait && waiting > 0) ||
           (stallWait && (client.flags & kNetClientDraining) != 0);
}

bool HostData::stallTrigger() const {
    const bool stalled = (flags & kNetFlagStalled) != 0;
    const bool stallWait = (flags & kNetFlagStallWait) != 0;
    // The game side falls behind when more than 60 bundles wait for it. Before the stall wait, any
    // waiting bundle keeps the stall going.
    return (!stalled && bundles.size() > kNetBehindLimit) ||
           (stalled && !stallWait && !bundles.empty());
}

// Stalling sends Stall and arms a countdown of 240. Once a stalled tick has no trigger, StallWait
// is sent and every working client is marked draining. After that, each untriggered tick counts
// down, and the tick after it reaches 0 sends Resume. A triggered tick while stalled changes
// nothing.
void HostData::stallTransition(bool trigger) {
    const bool stalled = (flags & kNetFlagStalled) != 0;
    if (stalled && !trigger) {
        if ((flags & kNetFlagStallWait) == 0) {
            sendAll(kNetStallWait);
            flags |= kNetFlagStallWait;
            for (uint32_t k = 0; k < clientCount; ++k)
                if (clients[k].error == 0) clients[k].flags |= kNetClientDraining;
        } else if (stallCountdown > 0) {
            --stallCountdown;
        } else {
            sendAll(kNetResume);
            flags &= ~(kNetFlagStalled | kNetFlagStallWait);
        }
    } else if (!stalled && trigger) {
        sendAll(kNetStall);
        flags |= kNetFlagStalled;
        stallCountdown = kNetStallTicks;
    }
}

void HostData::makeBundle() {
    NetBundle bundle{};
    // Slot 0 is the host's input, delayed. Slots of failed or not-ready clients stay zero.
    bundle.input[0] = nextLocalInput();
    for (uint32_t k = 0; k < clientCount; ++k) {
        NetClientRecord& client = clients[k];
        if (client.error != 0 || (client.flags & kNetClientReady) == 0) continue;
        bundle.input[k + 1] = client.input;
        bundle.frameNo[k + 1] = client.frameNo;
        bundle.lead[k + 1] = client.lead;
        client.flags |= kNetClientFresh;
    }
    const auto bytes = netEncodeBundle(bundle);
    sendAll(bytes.data(), kNetBundleSize);
    const auto frame = netEncodeFrame(bundle.input);
    hub->append(frame.data(), kNetFrameSize);
    // During a reset, bundles still go to clients and the hub but are not queued for the game. A
    // full ring fails the session with kNetOutOfMemory.
    if ((flags & kNetFlagResetRequest) == 0 && !bundles.push(bundle)) fail(kNetOutOfMemory);
}

void HostData::finishReset() {
    sendAll(kNetRoundReset);
    hub->append(&kNetRoundReset, 1);
    flags &= ~(kNetFlagStarted | kNetFlagLocalReady | kNetFlagRunning | kNetFlagStalled |
               kNetFlagStallWait | kNetFlagFirstBundle | kNetFlagResetRequest);
    // Every round flag is cleared, and ResetDone is set for the game thread. The queued bundles
    // and the current words are emptied.
    flags |= kNetFlagResetDone;
    bundles.clear();
    clearCurrent();
    for (uint32_t k = 0; k < clientCount; ++k)
        clients[k].flags &= ~(kNetClientReady | kNetClientFresh | kNetClientDraining);
}

void HostData::keepAlive() {
    for (uint32_t k = 0; k < clientCount; ++k) {
        NetClientRecord& client = clients[k];
        if (client.error != 0) continue;
        // A keep-alive is queued only when no reliable message is unacknowledged, so keep-alives
        // never pile up behind other data.
        netDropBlocks(client.session);
        if (pelUdpGetUnacknowledged(client.session) == 0 &&
            netSetupSend(client.session, &kNetKeepAliveToPeer, 1) != kNetOk)
            clientError(k, kNetDisconnected);
    }
}

void HostData::pollLounge() {
    LoungeRecord record;
    // All waiting lobby records are handled in one poll. Setup cancels are ignored during play,
    // and an unknown type fails the session.
    while (readLobby(record)) {
        switch (record.type) {
        case kLobbyRecordCancelSetup:
            break;
        case kLobbyRecordCancelSession:
            fail(kNetCancelled);
            break;
        case kLobbyRecordSpectatorExpected:
            // The fourth word is passed as a signed value.
            hub->addTarget(lobbyWord(record, 0), lobbyWord(record, 1), lobbyWord(record, 2),
                           static_cast<int32_t>(lobbyWord(record, 3)));
            break;
        case kLobbyRecordSpectatorGone:
            hub->removeSpectator(lobbyWord(record, 0));
            break;
        default:
            fail(kNetDisconnected);
        }
    }
    hub->pump(main, relay.session);
}

void HostData::shutDown() {
    // The base stops the thread first, so the loops below run on the data without its lock.
    DataCommon::shutDown();
    hub->setClosing();
    LoungeRecord record;
    // The hub is pumped until it has nothing left or an error, such as a cancel from the lobby,
    // ends the wait.
    while (error == 0 && hub->pump(main, relay.session)) {
        showWait(u"未送信のデータを配信しています");
        waitPass();
        while (readLobby(record)) {
            if (record.type == kLobbyRecordCancelSession) fail(kNetCancelled);
            if (record.type == kLobbyRecordSpectatorGone)
                hub->removeSpectator(lobbyWord(record, 0));
        }
    }
    // The hub is destroyed before the client flush, matching the destructor's order of hub
    // sessions before client sessions.
    hub.reset();
    while (flushClients()) {
        showWait(u"未送信のデータを配信しています");
        waitPass();
        while (readLobby(record))
            if (record.type == kLobbyRecordCancelSession) fail(kNetCancelled);
    }
    closeWait();
}

bool HostData::flushClients() {
    bool flushing = false;
    for (uint32_t k = 0; k < clientCount; ++k) {
        NetClientRecord& client = clients[k];
        if (!client.session) continue;
        // A session is closed as soon as it has nothing left to deliver, is no longer connected,
        // or an error is set. Once any error is set, the next pass closes them all and the wait
        // ends.
        if (error != 0 || client.error != 0 || pelUdpGetRawState(client.session) != kConnected ||
            pelUdpGetUnacknowledged(client.session) == 0) {
            pelUdpClose(std::exchange(client.session, nullptr));
            continue;
        }
        flushing = true;
    }
    return flushing;
}
