/*
 * Runs a spectator: a thread paced by the frame timer pumps the sessions, and under the shared
 * lock reads lobby records and the host's reliable messages into the byte ring and updates the
 * flag word. The game thread reads start, go, frame, skipped and reset records from that ring
 * through receive under the same lock, waiting with window messages while buffering or while a
 * record is incomplete. Each frame's inputs go into atomic words that the input sources read
 * without the lock, and an event the thread sets every second tick paces nextFrame. close sets the
 * stop flag, joins the thread and then releases the sessions.
 */
#include "net/spectator_client.h"

#include <utility>

#include "net/lobby_records.h"
#include "net/net_input_source.h"
#include "net/net_pump.h"
#include "net/net_thread.h"
#include "net/play_messages.h"
#include "net/setup_steps.h"
#include "net/thread_guard.h"
#include "render3d/diagnostics/diagnostics.h"

namespace {

// tickCounter cycles 0 to 7 and the send pumps are skipped on every tick but 0, so one datagram
// goes out per 8 ticks.
constexpr uint32_t kSendEvery = 8;  // ticks per datagram
// How long nextFrame waits for the thread's event when it is not already set.
constexpr uint32_t kSpectatorFrameWaitMs = 100;

}  // namespace

// The sessions are taken out of the hand-over, leaving nulls there, so the hand-over's destructor
// does not close them too.
NetSpectatorData::NetSpectatorData(NetContext& context, NetHandover& handover)
    : context(context),
      table(handover.table),
      delay(handover.table.inputDelay()),
      accepted(std::exchange(handover.accepted, nullptr)),
      main(std::exchange(handover.main, nullptr)),
      relay(std::exchange(handover.relay, NetRelayLink{})) {
    pelFrameInit(&pacer, kNetTicksPerSecond);
    netApplyFaults(main, context.playFaults);
    if (relay.session) netApplyFaults(relay.session, context.playFaults);
}

// The accepted session is the main or the relay-path session.
NetSpectatorData::~NetSpectatorData() {
    // accepted is not closed on its own; closing it as well would close one session twice.
    if (relay.session) pelUdpClose(relay.session);
    if (main) pelUdpClose(main);
}

void NetSpectatorData::pumpSessions() {
    if (tickCounter != 0) {
        pelUdpSkipNextSend(main);
        if (relay.session) pelUdpSkipNextSend(relay.session);
    }
    pelUdpUpdate(main);
    netUpdateRelay(relay, context);
}

void NetSpectatorData::keepAlive() {
    // The keep-alive is queued only while connected and with nothing unacknowledged, so it never
    // piles up behind messages still waiting.
    if (pelUdpGetState(accepted) == PEL_OK && pelUdpGetUnacknowledged(accepted) == 0)
        pelUdpSend(accepted, &kNetKeepAliveToPeer, 1, nullptr, 0);
}

void NetSpectatorData::poll() {
    LoungeRecord record;
    // Any lobby record stops the reading: the two cancel types mark the session cancelled, any
    // other type marks it failed.
    if (context.lobby && context.lobby->read(&record)) {
        const bool cancel =
            record.type == kLobbyRecordCancelSetup || record.type == kLobbyRecordCancelSession;
        flags |= cancel ? kNetSpectatorCancelled : kNetSpectatorError;
        return;
    }
    // Once the session has failed, been cancelled or seen its end, no more messages are read.
    if ((flags & (kNetSpectatorError | kNetSpectatorCancelled | kNetSpectatorEnd)) != 0) return;
    // An empty ring starts buffering again: the game then waits until kNetBufferFrames complete
    // frames or the end mark are in.
    if (ring.empty()) flags |= kNetSpectatorBuffering;
    for (;;) {
        uint8_t message[kNetMessageBytes];
        uint32_t length = 0;
        // Messages are drained until a receive reports length 0, meaning nothing more is waiting.
        if (pelUdpReceiveReliable(accepted, &length, message, sizeof message) != PEL_OK) {
            // A broken link ends the session once the ring holds no end mark to read up to.
            // With one, the host closed after its last bytes: they are read without waiting
            // for more, which would never come.
            if (netScanStream(ring).end)
                flags = (flags | kNetSpectatorEnd) & ~kNetSpectatorBuffering;
            else
                flags |= kNetSpectatorError;
            return;
        }
        if (length == 0) break;
        // push refuses data that would take the ring past kNetRingLimit.
        if (!ring.push(message, length)) {
            flags |= kNetSpectatorError;
            return;
        }
    }
    // The scan runs only while buffering, once the tick's messages are in.
    if ((flags & kNetSpectatorBuffering) == 0) return;
    const NetStreamScan scan = netScanStream(ring);
    if (scan.bad) {
        flags |= kNetSpectatorError;
        return;
    }
    if (scan.end) flags |= kNetSpectatorEnd;
    // For example 119 complete frames and no end mark keep buffering; 120 frames, or the end mark
    // with any number of frames, end it.
    if (scan.end || scan.frames >= kNetBufferFrames) flags &= ~kNetSpectatorBuffering;
}

namespace {

// One pass of the thread's loop; false once the stop flag is set.
bool spectatorPass(NetSpectatorData& data) {
    // The pumps run outside the lock, so the game thread can read the ring meanwhile.
    data.pumpSessions();
    {
        std::lock_guard guard(data.lock);
        if ((data.flags & kNetSpectatorStop) != 0) return false;
        data.poll();
    }
    data.keepAlive();
    data.tickCounter = (data.tickCounter + 1) % kSendEvery;
    // After the increment the counter is even at 2, 4, 6 and 0: four sets per 8 ticks, 60 a second
    // at 120 ticks.
    if (data.tickCounter % 2 == 0) data.event.set();
    pelFrameStep(&data.pacer);
    pelFrameWait(&data.pacer);
    return true;
}

}  // namespace

uint32_t netSpectatorThread(void* user) {
    NetSpectatorData& data = *static_cast<NetSpectatorData*>(user);
    // The pacer is reset on the thread itself, just before its first pass.
    pelFrameReset(&data.pacer);
    // A false answer means a pass threw; the flag lets receive end the session on the game thread.
    if (!netThreadLoop([&] { return spectatorPass(data); })) {
        std::lock_guard guard(data.lock);
        data.flags |= kNetSpectatorThreadFatal;
    }
    return 0;
}

NetSpectatorClient::~NetSpectatorClient() { close(); }

bool NetSpectatorClient::init(NetHandover& handover) {
    data_ = std::make_unique<NetSpectatorData>(context_, handover);
    // A copy of the table, so the player queries need neither the lock nor the data.
    table_ = data_->table;
    {
        std::lock_guard guard(data_->lock);
        // The thread is created while the lock is held, so its first pass blocks until the flags
        // show whether it started.
        if (pelThreadCreate(&data_->thread, netSpectatorThread, data_.get(), kNetThreadPriority,
                            kNetThreadStack) != PEL_OK) {
            data_->flags |= kNetSpectatorError;
            data_->thread = nullptr;
        } else {
            data_->flags |= kNetSpectatorThread;
        }
    }
    // On failure the data is dropped, which closes its sessions; no lobby record is written here.
    if (!data_->thread) {
        data_.reset();
        return false;
    }
    if (context_.lobby) context_.lobby->write(kLobbyAnswerRunning);
    return true;
}

void NetSpectatorClient::close() {
    // Taken first: a close that a failing lobby link ends with a fatal report is not run again
    // by the destructor.
    const std::unique_ptr<NetSpectatorData> data = std::move(data_);
    if (!data) return;
    bool running = false;
    {
        std::lock_guard guard(data->lock);
        // Only a thread that was started is joined; the stop flag is set in every case.
        running = (data->flags & kNetSpectatorThread) != 0;
        data->flags |= kNetSpectatorStop;
    }
    if (running) {
        uint32_t exitCode = 0;
        pelThreadJoin(data->thread, &exitCode);
        pelThreadClose(data->thread);
    }
    if (waitShown_ && context_.waitBox) context_.waitBox->close();
    waitShown_ = false;
    // Finished is written even when the thread never started.
    if (context_.lobby) context_.lobby->write(kLobbyAnswerFinished);
}

int32_t NetSpectatorClient::getPlayerCount() { return static_cast<int32_t>(table_.count); }
uint32_t NetSpectatorClient::getPlayerId(int32_t player) { return table_.record(player).id; }
const char16_t* NetSpectatorClient::getPlayerName(int32_t player) {
    return table_.record(player).name;
}
uint32_t NetSpectatorClient::getPlayerLatency(int32_t player) {
    return table_.record(player).latency;
}
uint32_t NetSpectatorClient::getInputDelay() { return table_.inputDelay(); }

uint32_t NetSpectatorClient::getSharedSeed() {
    std::lock_guard guard(data_->lock);
    return data_->seed;
}

// The lock is released before the lobby write, so the thread's passes are not held up by it; the
// function ends by throwing and never returns.
void NetSpectatorClient::fatal(Lock& lock, uint32_t record) {
    if (waitShown_ && context_.waitBox) context_.waitBox->close();
    waitShown_ = false;
    lock.unlock();
    if (context_.lobby) context_.lobby->write(record);
    l3dThrowGameExcept();
}

void NetSpectatorClient::wait(Lock& lock) {
    lock.unlock();
    // A false answer from the message pump means the game should quit, and that is treated as a
    // cancel.
    const bool quit = !netPumpMessagesWait(context_);
    lock.lock();
    if (quit) data_->flags |= kNetSpectatorCancelled;
}

uint32_t NetSpectatorClient::receive(Lock& lock, uint32_t room, uint8_t* out) {
    NetSpectatorData& d = *data_;
    for (;;) {
        // An error with the end mark seen is not fatal: the records still in the ring are read out
        // first.
        if ((d.flags & kNetSpectatorThreadFatal) != 0 ||
            ((d.flags & kNetSpectatorError) != 0 && (d.flags & kNetSpectatorEnd) == 0))
            fatal(lock, kLobbyAnswerFailure);
        if ((d.flags & kNetSpectatorCancelled) != 0) fatal(lock, kLobbyAnswerFinished);
        if ((d.flags & kNetSpectatorBuffering) != 0) {
            // The wait box is shown once per wait; waitShown_ remembers whether it must be closed.
            if (!waitShown_ && context_.waitBox)
                waitShown_ = context_.waitBox->show(u"観戦データをバッファリング中です");
            wait(lock);
            continue;
        }
        if (d.ring.empty()) {
            // An empty ring after the end mark means the stream ended before the record the game
            // needs.
            if ((d.flags & kNetSpectatorEnd) != 0) {
                d.flags |= kNetSpectatorError;
                fatal(lock, kLobbyAnswerFailure);
            }
            wait(lock);
            continue;
        }
        const NetStreamItem item = netPeekStream(d.ring);
        // For example, start asks for go with room 1; any record longer than one byte there ends
        // the session.
        if (item.kind == NetStreamKind::Bad || item.size > room) {
            d.flags |= kNetSpectatorError;
            fatal(lock, kLobbyAnswerFailure);
        }
        // Fillers are dropped one byte at a time; only the end mark changes the flags.
        if (item.kind == NetStreamKind::Filler) {
            d.ring.take(nullptr, 1);
            if (item.code == kNetEndOfStream) d.flags |= kNetSpectatorEnd;
            continue;
        }
        if (item.kind == NetStreamKind::Incomplete) {
            wait(lock);
            continue;
        }
        d.ring.take(out, item.size);
        if (waitShown_ && context_.waitBox) context_.waitBox->close();
        waitShown_ = false;
        // A cancel that came during the waits is acted on before the record is returned.
        if ((d.flags & kNetSpectatorCancelled) != 0) fatal(lock, kLobbyAnswerFinished);
        return item.size;
    }
}

void NetSpectatorClient::clearCurrent() {
    // Zeroed so the input sources read no input before the first frame of a round.
    for (std::atomic<uint32_t>& word : data_->current) word = 0;
}

void NetSpectatorClient::start() {
    Lock lock(data_->lock);
    uint8_t record[kNetMessageBytes];
    // A round begins with a start record carrying the shared seed, then a go record.
    uint32_t size = receive(lock, kNetRoundStartSize, record);
    const std::optional<uint32_t> seed = netDecodeRoundStart(record, size);
    if (!seed) fatal(lock, kLobbyAnswerFailure);
    data_->seed = *seed;
    size = receive(lock, 1, record);
    if (record[0] != kNetGo) fatal(lock, kLobbyAnswerFailure);
    clearCurrent();
}

void NetSpectatorClient::resetRound() {
    Lock lock(data_->lock);
    uint8_t record[kNetMessageBytes];
    for (;;) {
        // Frames and skipped records left from the ending round are read and dropped until the
        // reset record; any other record ends the session.
        receive(lock, kNetMessageBytes, record);
        if (record[0] == kNetRoundReset) break;
        if (record[0] != kNetBundleCode && record[0] != kNetSkippedRecord)
            fatal(lock, kLobbyAnswerFailure);
    }
    clearCurrent();
}

bool NetSpectatorClient::nextFrame() {
    {
        Lock lock(data_->lock);
        uint8_t record[kNetMessageBytes];
        for (;;) {
            const uint32_t size = receive(lock, kNetMessageBytes, record);
            // Skipped records carry no inputs and are passed over.
            if (record[0] == kNetSkippedRecord) continue;
            const auto frame = netDecodeFrame(record, size);
            if (!frame) fatal(lock, kLobbyAnswerFailure);
            // Stored as atomics so the input sources can read them without taking the lock.
            for (uint32_t i = 0; i < kNetMaxPlayers; ++i) data_->current[i] = (*frame)[i];
            break;
        }
    }
    // A zero-timeout check: true when the thread has set the event since the last call, else up to
    // 100 ms of waiting and false.
    if (data_->event.wait(0) == platform::os::kWaitObject0) return true;
    data_->event.wait(kSpectatorFrameWaitMs);
    return false;
}

bool NetSpectatorClient::getPlayerInput(NetInputSource* source, int32_t player) {
    // Players outside the measured table get no source.
    if (player < 0 || player >= static_cast<int32_t>(table_.count)) return false;
    *source = netInputSourceOverWord(&data_->current[player]);
    return true;
}
