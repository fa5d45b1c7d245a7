/*
 * Holds the state that a delivery thread and the game thread share, and drives it. Each delivery
 * pass calls tick under the lock. tick feeds the current state to runState until a state stays
 * put, then lets the derived side check clients, send keep-alives and poll the lobby. The pumps
 * are split in two so the caller can receive before the locked tick and send after it. Local
 * inputs pass through a ring prefilled with zero words, so each input comes out some calls after
 * it went in. The destructor closes the relay-path session first, then the main one.
 */
#include "net/delivery_data.h"

#include <algorithm>

#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/setup_steps.h"

DataCommon::DataCommon(NetContext& context, const NetPlayerTable& table, PEL_UDP* main,
                       const NetRelayLink& relay)
    : context(context),
      // A delay past the limit is refused before the thread starts; the ring stays small.
      localInputs(2 * std::min(table.inputDelay(), kNetMaxInputDelay) + 2),
      main(main),
      relay(relay),
      delay(table.inputDelay()),
      table(table) {
    pelFrameInit(&pacer, kNetTicksPerSecond);
    netApplyFaults(main, context.playFaults);
    if (relay.session) netApplyFaults(relay.session, context.playFaults);
}

DataCommon::~DataCommon() {
    if (relay.session) pelUdpClose(relay.session);
    if (main) pelUdpClose(main);
}

bool DataCommon::tick() {
    if (error != 0) return false;
    for (;;) {
        // A state that hands over to another runs again in the same tick: Start returning Ready
        // runs Ready at once. The loop ends when a state returns nothing or an error is set.
        const std::optional<NetPlayState> next = runState(state);
        anyClientFailed();
        if (!next || error != 0) break;
        state = *next;
    }
    keepAlive();
    pollLounge();
    bool wake = false;
    // Before play the game thread is woken on every other tick, by parity. In play it is woken
    // only while a bundle waits for it.
    if (error == 0 && (flags & kNetFlagStarted) != 0)
        wake = (flags & kNetFlagRunning) != 0 ? !bundles.empty() : parity == 0;
    parity ^= 1;
    return wake;
}

DataCommon::Sends DataCommon::receivePumps() {
    Sends sends;
    sends.main = pelUdpReceivePump(main);
    sends.relay = netRelayPump(relay, netClock(context));
    return sends;
}

void DataCommon::sendPumps(const Sends& sends) {
    if (sends.main) pelUdpSendPump(main);
    if (sends.relay) pelUdpSendPump(relay.session);
}

void DataCommon::pumpSessions() { sendPumps(receivePumps()); }

// The number of zeros sets the input latency. With 3 the ring holds three zero words, and
// nextLocalInput then returns zero three times before the first real input appears.
void DataCommon::prefillInputs(uint32_t zeros) {
    localInputs.clear();
    for (uint32_t i = 0; i < zeros; ++i) localInputs.push(0);
}

// Each call adds one word and removes one, so the ring keeps the prefilled length.
uint32_t DataCommon::nextLocalInput() {
    localInputs.push(netPackInput(localSource, localButtons));
    return localInputs.pop();
}

void DataCommon::clearCurrent() {
    for (std::atomic<uint32_t>& word : current) word = 0;
}

void DataCommon::showWait(const char16_t* text) {
    if (waitShown || !context.waitBox) return;
    waitShown = context.waitBox->show(text);
}

void DataCommon::closeWait() {
    if (!waitShown) return;
    context.waitBox->close();
    waitShown = false;
}

// The stop flag is set under the lock, but the lock is dropped before joining. The thread takes
// the same lock in every pass and would never reach the flag while this side held it.
void DataCommon::stopThread() {
    {
        std::lock_guard guard(lock);
        if ((flags & kNetFlagThread) == 0) return;
        flags |= kNetFlagStop;
    }
    uint32_t exitCode = 0;
    pelThreadJoin(thread, &exitCode);
    pelThreadClose(thread);
    thread = nullptr;
    // The thread flag is cleared only after the join, so a second call finds it clear and returns
    // early.
    std::lock_guard guard(lock);
    flags &= ~kNetFlagThread;
}

bool DataCommon::readLobby(LoungeRecord& record) {
    return context.lobby && context.lobby->read(&record);
}

// A quit request during the message pump sets kNetCancelled, which ends the callers' waiting
// loops.
void DataCommon::waitPass() {
    pumpSessions();
    if (!netPumpMessagesShort(context)) fail(kNetCancelled);
}

// The thread is stopped before the lobby is told, so no pass runs on the data afterwards.
void DataCommon::shutDown() {
    stopThread();
    if (context.lobby) context.lobby->write(kLobbyAnswerFinished);
}

// Keep-alive bytes are skipped so that states see only real messages. A PEL_E_FULL status means
// the message did not fit in `room`, and any other failure is a broken session.
NetTake netTakeMessage(PEL_UDP* session, uint8_t keepAlive, uint8_t* buffer, uint32_t room,
                       uint32_t& length) {
    for (;;) {
        length = 0;
        const PEL_STATUS status = pelUdpReceiveReliable(session, &length, buffer, room);
        if (status == PEL_E_FULL) return NetTake::TooLong;
        if (status != PEL_OK) return NetTake::Broken;
        if (length == 1 && buffer[0] == keepAlive) continue;
        return NetTake::Ok;
    }
}
