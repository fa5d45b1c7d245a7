/*
 * Connects the game loop of host and participant to the delivery thread through a DataCommon that
 * both sides read and write under its lock. init starts the thread and copies the player table;
 * start waits until the round has begun; then each frame nextFrame moves the next bundle of inputs
 * into the current words that getPlayerInput exposes, and resetRound and close end a round or the
 * session. Every wait polls the shared error code and leaves through netFatal once the thread has
 * set one.
 */
#include "net/deliver_net.h"

#include <string>

#include "framework/core/report.h"
#include "net/delivery_thread.h"
#include "net/host_data.h"
#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_fatal.h"
#include "net/net_input_source.h"
#include "net/net_pump.h"
#include "net/participant_data.h"
#include "net/spectator_client.h"
#include "platform/os/clock.h"
#include "platform/os/cp932.h"
#include "render3d/diagnostics/diagnostics.h"

namespace {

// kPollMs paces the loops of awaitStart and resetRound; kPlayerFrameWaitMs bounds one wait on the
// data's event in nextFrame.
constexpr uint32_t kPollMs = 20;
constexpr uint32_t kPlayerFrameWaitMs = 100;

}  // namespace

NetDeliver::~NetDeliver() { close(); }

void NetDeliver::close() {
    // Taken first: a close that a failing lobby link ends with a fatal report is not run again
    // by the destructor.
    const std::unique_ptr<DataCommon> data = std::move(data_);
    if (data) data->shutDown();
}

void NetDeliver::setLocalInput(const NetInputSource& source) {
    // The button count is asked before the lock is taken; a source without that callback counts as
    // 0 buttons.
    const uint32_t buttons = source.buttonCount ? source.buttonCount(source.user) : 0;
    std::lock_guard guard(data_->lock);
    data_->localSource = source;
    data_->localButtons = buttons;
}

// The player getters read table_, the copy made when the thread started, and take no lock.
int32_t NetDeliver::getPlayerCount() { return static_cast<int32_t>(table_.count); }
uint32_t NetDeliver::getPlayerId(int32_t player) { return table_.record(player).id; }
const char16_t* NetDeliver::getPlayerName(int32_t player) { return table_.record(player).name; }
int32_t NetDeliver::getPlayerConnect(int32_t player) { return table_.record(player).connect; }
uint32_t NetDeliver::getPlayerLatency(int32_t player) { return table_.record(player).latency; }
uint32_t NetDeliver::getInputDelay() { return table_.inputDelay(); }

void NetDeliver::checkError(uint32_t code) {
    if (code == kNetOk) return;
    {
        std::lock_guard guard(data_->lock);
        data_->closeWait();
    }
    netFatal(context_, code);
}

void NetDeliver::awaitStart() {
    for (;;) {
        uint32_t code = kNetOk;
        {
            std::lock_guard guard(data_->lock);
            code = data_->error;
            if (code == kNetOk && (data_->flags & kNetFlagStarted) != 0) return;
        }
        checkError(code);
        netClock(context_).sleep(kPollMs);
    }
}

void NetDeliver::resetRound() {
    {
        std::lock_guard guard(data_->lock);
        data_->flags |= kNetFlagResetRequest;
    }
    for (;;) {
        uint32_t code = kNetOk;
        {
            std::lock_guard guard(data_->lock);
            code = data_->error;
            // ResetDone is cleared as it is taken, so the next resetRound waits for a fresh reply
            // from the thread.
            if (code == kNetOk && (data_->flags & kNetFlagResetDone) != 0) {
                data_->flags &= ~kNetFlagResetDone;
                data_->closeWait();
                return;
            }
        }
        checkError(code);
        netClock(context_).sleep(kPollMs);
    }
}

uint32_t NetDeliver::getSharedSeed() {
    std::lock_guard guard(data_->lock);
    return data_->seed;
}

void NetDeliver::setReady() {
    std::lock_guard guard(data_->lock);
    data_->flags |= kNetFlagReadyRequest;
}

bool NetDeliver::isReady() {
    uint32_t code = kNetOk;
    {
        std::lock_guard guard(data_->lock);
        code = data_->error;
        // Ready means nextFrame has taken at least one bundle.
        if (code == kNetOk) return (data_->flags & kNetFlagFirstBundle) != 0;
    }
    checkError(code);
    return false;
}

bool NetDeliver::nextFrame() {
    bool firstPass = true;
    for (;;) {
        uint32_t code = kNetOk;
        bool waiting = false;
        {
            std::lock_guard guard(data_->lock);
            DataCommon& d = *data_;
            code = d.error;
            if (code == kNetOk && (d.flags & kNetFlagRunning) != 0) {
                // While running, the wait message is shown only as long as kNetFlagStalled is set.
                if ((d.flags & kNetFlagStalled) != 0)
                    d.showWait(u"対戦相手の通信状況が不安定なので待機しています");
                else
                    d.closeWait();
                if (!d.bundles.empty()) {
                    d.flags |= kNetFlagFirstBundle;
                    const NetBundle bundle = d.bundles.pop();
                    for (uint32_t i = 0; i < kNetMaxPlayers; ++i) d.current[i] = bundle.input[i];
                    // True only when a bundle was there on the first pass; one that arrives after
                    // a wait is still copied into current, but the call returns false.
                    return firstPass;
                }
            } else if (code == kNetOk) {
                // Not running: the first pass returns true if the event is already signalled, and
                // any later pass returns false.
                if (!firstPass) return false;
                if (d.event.wait(0) == platform::os::kWaitObject0) return true;
            }
            waiting = d.waitShown;
        }
        checkError(code);
        firstPass = false;
        // With the wait message up, window messages are pumped instead; a failed pump records
        // kNetCancelled, which the next pass hands to checkError.
        if (!waiting) {
            data_->event.wait(kPlayerFrameWaitMs);
        } else if (!netPumpMessagesWait(context_)) {
            std::lock_guard guard(data_->lock);
            data_->fail(kNetCancelled);
        }
    }
}

bool NetDeliver::getPlayerInput(NetInputSource* source, int32_t player) {
    if (player < 0 || player >= static_cast<int32_t>(table_.count)) return false;
    *source = netInputSourceOverWord(&data_->current[player]);
    return true;
}

bool NetDeliver::startData(std::unique_ptr<DataCommon> data, const char* tag,
                           const char16_t* format) {
    // An input delay above kNetMaxInputDelay is refused as a protocol error before any thread
    // starts.
    uint32_t code = data->delay > kNetMaxInputDelay ? kNetProtocolError : kNetOk;
    if (code == kNetOk) code = netStartDeliveryThread(*data);
    if (code == kNetOk) {
        table_ = data->table;
        data_ = std::move(data);
        return true;
    }
    // On failure the data is released when this returns; the lobby is told of the failure, and
    // without a lobby any error but a cancel is also shown as a CP932 warning.
    pelReport(PEL_REPORT_MESSAGE, format, tag, netErrorText(code));
    if (context_.lobby) context_.lobby->write(kLobbyAnswerFailure);
    if (!context_.lobby && code != kNetCancelled)
        l3dWarning("%s", platform::os::utf16ToCp932(netErrorText(code)).c_str());
    return false;
}

bool NetDeliverServer::init(NetHandover& handover) {
    return startData(std::make_unique<HostData>(context_, handover), "NetDeliverServer::init",
                     u"Message: [%s] サーバーエラー: \"%ls\"");
}

// Only the host sets the start request; the participant's start just waits for the round to begin.
void NetDeliverServer::start() {
    {
        std::lock_guard guard(data_->lock);
        data_->flags |= kNetFlagStartRequest;
    }
    awaitStart();
}

bool NetDeliverClient::init(NetHandover& handover) {
    index_ = handover.localIndex;
    return startData(std::make_unique<ParticipantData>(context_, handover),
                     "NetDeliverClient::init", u"Message: [%s] エラー: \"%ls\"");
}

void NetDeliverClient::start() { awaitStart(); }

// A role outside these three cases gives null, as a failed init does.
std::unique_ptr<Net> netStartPlay(NetContext& context, NetHandover& handover) {
    switch (handover.role) {
    case NetRole::Host: {
        auto net = std::make_unique<NetDeliverServer>(context);
        if (net->init(handover)) return net;
        return nullptr;
    }
    case NetRole::Participant: {
        auto net = std::make_unique<NetDeliverClient>(context);
        if (net->init(handover)) return net;
        return nullptr;
    }
    case NetRole::Spectator: {
        auto net = std::make_unique<NetSpectatorClient>(context);
        if (net->init(handover)) return net;
        return nullptr;
    }
    }
    return nullptr;
}
