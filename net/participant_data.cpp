/*
 * Runs a participant's play against the host over the one session the set-up accepted. runState
 * steps through Start, Wait, Ready and Play. Each state reads the host's messages through take,
 * which fails the session on a broken session or an oversized message and returns 0 when nothing
 * has arrived. Start takes the round's seed, Wait answers ready once the game asks for it, Ready
 * waits for the go and pre-fills inputs, and Play queues the host's input bundles and sends one
 * local input per tick while no hold is set. Requests and hold states pass through the base's
 * flags.
 */
#include "net/participant_data.h"

#include <utility>

#include "framework/core/report.h"
#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/setup_steps.h"

// std::exchange leaves the hand-over's main and relay empty, so only the base holds and closes
// them. ownIndex is the index taken from the host's description.
ParticipantData::ParticipantData(NetContext& context, NetHandover& handover)
    : DataCommon(context, handover.table, std::exchange(handover.main, nullptr),
                 std::exchange(handover.relay, NetRelayLink{})),
      accepted(std::exchange(handover.accepted, nullptr)),
      ownIndex(static_cast<uint32_t>(handover.localIndex)) {}

// The accepted session is the main or the relay-path session, both closed by the base.
ParticipantData::~ParticipantData() = default;

std::optional<NetPlayState> ParticipantData::runState(NetPlayState state) {
    switch (state) {
    case NetPlayState::Start:
        return workStart();
    case NetPlayState::Wait:
        return workWait();
    case NetPlayState::Ready:
        return workReady();
    case NetPlayState::Play:
        return workPlay();
    }
    return std::nullopt;
}

void ParticipantData::send(uint8_t code) {
    // Any send status other than PEL_OK ends the session as disconnected. sendInput, by contrast,
    // fails only on PEL_E_IO.
    if (pelUdpSend(accepted, &code, 1, nullptr, 0) != PEL_OK) fail(kNetDisconnected);
}

std::optional<uint32_t> ParticipantData::take(uint8_t* buffer, uint32_t room,
                                              uint32_t tooLongError) {
    uint32_t length = 0;
    // The failure code comes from netTakeError, which receives the error the calling state chose
    // for an overlong message.
    const NetTake taken = netTakeMessage(accepted, kNetKeepAliveToPeer, buffer, room, length);
    if (taken != NetTake::Ok) {
        fail(netTakeError(taken, tooLongError));
        return std::nullopt;
    }
    return length;
}

std::optional<NetPlayState> ParticipantData::workStart() {
    uint8_t message[kNetRoundStartSize];
    const std::optional<uint32_t> length = take(message, sizeof message, kNetDisconnected);
    // Length 0 means no message yet, so Start stays until the round start arrives.
    if (!length || *length == 0) return std::nullopt;
    const std::optional<uint32_t> start = netDecodeRoundStart(message, *length);
    if (!start) {
        fail(kNetProtocolError);
        return std::nullopt;
    }
    seed = *start;
    flags |= kNetFlagStarted;
    parity = 0;
    return NetPlayState::Wait;
}

std::optional<NetPlayState> ParticipantData::workWait() {
    uint8_t message[1];
    // With a one-byte buffer and kNetProtocolError, any longer message fails, and a one-byte
    // message fails below. The host must therefore stay silent during Wait.
    const std::optional<uint32_t> length = take(message, sizeof message, kNetProtocolError);
    if (!length) return std::nullopt;
    if (*length != 0) {
        fail(kNetProtocolError);
        return std::nullopt;
    }
    // Ready goes out once, and only after the game's ready request. The request flag is swapped
    // for LocalReady, so it is never resent.
    if ((flags & kNetFlagReadyRequest) == 0) return std::nullopt;
    send(kNetReady);
    flags = (flags & ~kNetFlagReadyRequest) | kNetFlagLocalReady;
    return NetPlayState::Ready;
}

std::optional<NetPlayState> ParticipantData::workReady() {
    uint8_t message[1];
    const std::optional<uint32_t> length = take(message, sizeof message, kNetDisconnected);
    if (!length || *length == 0) return std::nullopt;
    // The first message in Ready must be kNetGo; any other byte is out of protocol.
    if (message[0] != kNetGo) {
        fail(kNetProtocolError);
        return std::nullopt;
    }
    flags |= kNetFlagRunning;
    parity = 0;
    // The local delay is delay minus this participant's own latency. With delay 6 and own latency
    // 2, it reports 4 frames and prefillInputs gets 8.
    const uint32_t localDelay = delay - table.players[ownIndex].latency;
    pelReport(PEL_REPORT_INFORMATION, u"Information: [%s] Set Input Latency: %uframe", "workReady",
              localDelay);
    prefillInputs(2 * localDelay);
    // Bundles queued before the go are dropped. Setting echo to counter makes the first input
    // report a lag of 0.
    bundles.clear();
    echo = counter;
    return NetPlayState::Play;
}

std::optional<NetPlayState> ParticipantData::workPlay() {
    // While any of these flags is set, no local input goes out, so counter does not advance.
    constexpr uint32_t kHolding = kNetFlagStalled | kNetFlagTooFarAhead | kNetFlagResetting;
    // A reset request is acknowledged once, because the Resetting flag blocks a second
    // acknowledgement. The queued and current inputs are dropped.
    if ((flags & kNetFlagResetRequest) != 0 && (flags & kNetFlagResetting) == 0) {
        send(kNetResetAcknowledged);
        flags = (flags & ~kNetFlagResetRequest) | kNetFlagResetting;
        bundles.clear();
        clearCurrent();
    }
    std::optional<NetPlayState> next;
    // Drains host messages until none is left, the session fails, or a round reset chooses the
    // next state.
    while (error == 0 && !next && takePlayMessage(next)) {
    }
    if (error != 0 || next) return next;
    // When too many bundles wait unconsumed, the host is told once. The TooFarAhead flag holds
    // input and stops repeats until a resume clears it.
    if ((flags & kHolding) == 0 && bundles.size() > kNetBehindLimit) {
        send(kNetTooFarAhead);
        flags |= kNetFlagTooFarAhead;
    }
    // After a stall-wait request, kNetDrained goes out once the queue is empty, unless a reset is
    // under way.
    if ((flags & kNetFlagStallWait) != 0 && (flags & kNetFlagResetting) == 0 && bundles.empty()) {
        send(kNetDrained);
        flags &= ~kNetFlagStallWait;
    }
    if ((flags & kHolding) != 0) return std::nullopt;
    sendInput();
    return std::nullopt;
}

bool ParticipantData::takePlayMessage(std::optional<NetPlayState>& next) {
    uint8_t message[kNetMessageBytes];
    const std::optional<uint32_t> taken = take(message, sizeof message, kNetDisconnected);
    if (!taken || *taken == 0) return false;
    const uint32_t length = *taken;
    switch (message[0]) {
    case kNetRoundReset:
        // A round reset must be the single code byte and nothing more.
        if (length != 1) {
            fail(kNetProtocolError);
            return false;
        }
        // Clears every round flag and marks ResetDone. Returning false stops the drain loop, and
        // the state goes back to Start.
        flags &=
            ~(kNetFlagStarted | kNetFlagLocalReady | kNetFlagRunning | kNetFlagStalled |
              kNetFlagStallWait | kNetFlagFirstBundle | kNetFlagTooFarAhead | kNetFlagResetting);
        flags |= kNetFlagResetDone;
        bundles.clear();
        clearCurrent();
        next = NetPlayState::Start;
        return false;
    case kNetBundleCode: {
        const std::optional<NetBundle> bundle = netDecodeBundle(message, length);
        if (!bundle) {
            fail(kNetProtocolError);
            return false;
        }
        // While resetting, bundles are still decoded and checked but not queued.
        if ((flags & kNetFlagResetting) != 0) return true;
        // A full ring fails the session as out of memory rather than dropping a bundle.
        if (!bundles.push(*bundle)) {
            fail(kNetOutOfMemory);
            return false;
        }
        // echo follows this participant's frame number in the newest bundle and feeds the lag
        // field of later inputs.
        echo = bundle->frameNo[ownIndex];
        return true;
    }
    case kNetStall:
        flags |= kNetFlagStalled;
        return true;
    case kNetStallWait:
        flags |= kNetFlagStallWait;
        return true;
    case kNetResume:
        // Resume releases the stall, stall-wait and too-far-ahead holds; a reset in progress
        // stays.
        flags &= ~(kNetFlagStalled | kNetFlagStallWait | kNetFlagTooFarAhead);
        return true;
    default:
        // Other codes are taken and ignored, so draining goes on.
        return true;
    }
}

void ParticipantData::sendInput() {
    // The lag field is counter minus echo, or 0 when echo is ahead. Example: counter 10 and echo 7
    // send 3.
    const NetInputMessage input{nextLocalInput(), counter, counter >= echo ? counter - echo : 0};
    const auto block = netEncodeInput(input);
    // The input goes out as the unreliable block. Only PEL_E_IO fails, and counter advances either
    // way.
    if (pelUdpSend(accepted, nullptr, 0, block.data(), kNetInputSize) == PEL_E_IO)
        fail(kNetDisconnected);
    ++counter;
}

void ParticipantData::keepAlive() {
    // A failed session sends nothing more.
    if (error != 0) return;
    netDropBlocks(accepted);
    // A keep-alive goes out only when no reliable message still waits for acknowledgement.
    if (pelUdpGetUnacknowledged(accepted) == 0) send(kNetKeepAliveToHost);
}

void ParticipantData::pollLounge() {
    LoungeRecord record;
    // Drains every waiting lobby record on each call.
    while (readLobby(record)) {
        switch (record.type) {
        case kLobbyRecordCancelSession:
            fail(kNetCancelled);
            break;
        case kLobbyRecordCancelSetup:
        case kLobbyRecordSpectatorExpected:
        case kLobbyRecordSpectatorGone:
            break;
        // Any record this phase does not expect is treated as a lost session.
        default:
            fail(kNetDisconnected);
        }
    }
}

void ParticipantData::shutDown() {
    // The base shuts down first. Then, while the session is up, no error is set and data is
    // unacknowledged, the wait box stays shown and passes continue.
    DataCommon::shutDown();
    LoungeRecord record;
    while (pelUdpGetState(accepted) == PEL_OK && error == 0 &&
           pelUdpGetUnacknowledged(accepted) != 0) {
        showWait(u"未送信のデータを配信しています");
        waitPass();
        // Only a session cancel is acted on. It sets the error, which ends the loop; other records
        // are dropped.
        while (readLobby(record))
            if (record.type == kLobbyRecordCancelSession) fail(kNetCancelled);
    }
    closeWait();
}
