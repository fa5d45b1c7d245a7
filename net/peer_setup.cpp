// The set-up of a participant and of a spectator: connect to the host on the main session and,
// when the lobby gives one, the relay path; say hello on the first that answers, punch through
// the other, check the host's game and (a participant) measure the latency.
#include <string>

#include "framework/timer/frame.h"
#include "net/latency.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/setup_steps.h"
#include "net/wire_messages.h"

namespace {

// Each punch hello follows a 10 ms cancel poll, so sixteen of them keep the second path busy for
// at least about 160 ms.
constexpr int kPunchHellos = 16;

// The dotted-decimal text of an address whose first part is its most significant byte.
std::u16string dottedAddress(uint32_t address) {
    std::u16string text;
    // The top byte comes out first. Example: 0x0A000002 gives 10.0.0.2.
    for (int shift = 24; shift >= 0; shift -= 8) {
        // std::to_string yields ASCII digits, so widening each char to char16_t keeps them
        // unchanged.
        for (char c : std::to_string((address >> shift) & 0xFF)) text += char16_t(c);
        if (shift != 0) text += u'.';
    }
    return text;
}

class PeerSetup {
public:
    PeerSetup(NetContext& context, const NetSessionPlan& plan, bool spectator)
        : context_(context), plan_(plan), spectator_(spectator) {
        // A participant starts at index 0 and a spectator at -2. A participant's real index
        // arrives later in the host's description.
        h_.role = spectator ? NetRole::Spectator : NetRole::Participant;
        h_.table = plan.table;
        h_.localIndex = spectator ? -2 : 0;
        h_.relay.relay = plan.relay;
    }

    // 0 with the hand-over ready, or the failure's code.
    uint32_t run() {
        // Each step returns 0 or an error code, and the first nonzero code ends the set-up. The
        // lobby hears a progress answer between the steps.
        if (uint32_t code = open()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerConnecting)) return code;
        if (uint32_t code = awaitConnection()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerConnected)) return code;
        if (uint32_t code = awaitAccept()) return code;
        if (uint32_t code = punch()) return code;
        if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerHandshake)) return code;
        // The game identifier and version go out on the accepted session, and then the description
        // is awaited.
        const NetVersionAnswer answer{context_.gameId, context_.gameVersion};
        if (uint32_t code = netSetupSend(h_.accepted, netEncodeVersionAnswer(answer).data(),
                                         kNetVersionAnswerSize))
            return code;
        if (uint32_t code = awaitDescription()) return code;
        // A spectator skips the second handshake answer and the latency measurement, so its table
        // keeps the connect and latency values the plan gave.
        if (!spectator_) {
            if (uint32_t code = netSetupAnswer(context_, kLobbyAnswerHandshake)) return code;
            if (uint32_t code = measureLatency()) return code;
        }
        // flush returns only once the host has acknowledged everything sent. After that,
        // netDropBlocks runs on the accepted session, just before the hand-over.
        if (uint32_t code = flush()) return code;
        netDropBlocks(h_.accepted);
        return kNetOk;
    }

    NetHandover& handover() { return h_; }

private:
    uint32_t open() {
        // pelUdpConnect takes the host as dotted text, so the plan's numeric address is formatted
        // first.
        const std::u16string host = dottedAddress(plan_.hostAddress);
        if (pelUdpConnect(&h_.main, host.c_str(), context_.mainPort, &context_.transport) != PEL_OK)
            return kNetSocketFailed;
        // A test fault rule, when given, applies to the main session.
        netApplyFaults(h_.main, context_.mainFaults);
        // Without a relay path only the main session exists. Later steps skip the relay whenever
        // its session is null.
        if (!netRelayPathExists(plan_.relay, plan_.hostRelayPort)) return kNetOk;
        PEL_UDP* relay = nullptr;
        // The relay session is bound to the plan's relay local port and connects to the host's
        // relay port.
        const PEL_STATUS made = pelUdpConnectFrom(&relay, host.c_str(), plan_.hostRelayPort,
                                                  &context_.transport, plan_.relay.localPort);
        // netStartRelayLink receives the connect status, so a failed relay connect is judged
        // there.
        return netStartRelayLink(made, relay, h_, context_);
    }

    void pump() { netUpdateSessions(h_, context_); }

    // The receive pumps of a tick loop, whose send pumps close each tick.
    void receive() { netReceiveSessions(h_, context_); }

    // The wait between passes: one 100 ms poll, ten for a spectator.
    uint32_t wait() {
        // A spectator waits about a second between passes, a participant about 100 ms. A cancel
        // record or a quit ends the wait with kNetCancelled.
        for (int i = 0; i < (spectator_ ? 10 : 1); ++i)
            if (!netPollCancel(context_, 100)) return kNetCancelled;
        return kNetOk;
    }

    uint32_t awaitConnection() {
        for (;;) {
            // Main is checked first, so it wins when both sessions are connected. A busy session
            // keeps the loop waiting.
            pump();
            if (uint32_t code = wait()) return code;
            const PEL_STATUS main = pelUdpGetState(h_.main);
            if (main == PEL_OK) {
                h_.accepted = h_.main;
                return kNetOk;
            }
            // Any state other than busy fails. A broken relay session thus fails the set-up even
            // while main is still connecting.
            if (main != PEL_E_BUSY) return kNetConnectFailed;
            // Without a relay path, the loop simply keeps waiting on main.
            if (!h_.relay.session) continue;
            const PEL_STATUS relay = pelUdpGetState(h_.relay.session);
            if (relay == PEL_OK) {
                h_.accepted = h_.relay.session;
                return kNetOk;
            }
            if (relay != PEL_E_BUSY) return kNetConnectFailed;
        }
    }

    // Repeats the hello as the unreliable block until the host's accept arrives.
    uint32_t awaitAccept() {
        // The hello carries the plan's key and own identifier, and its code tells the host which
        // role connects.
        const NetHello hello{spectator_ ? kNetHelloSpectator : kNetHelloParticipant, plan_.key,
                             plan_.ownId};
        const auto helloBytes = netEncodeHello(hello);
        for (;;) {
            pump();
            uint8_t message[kNetWordSize];
            uint32_t length = 0;
            const PEL_STATUS status =
                pelUdpReceiveReliable(h_.accepted, &length, message, sizeof message);
            // PEL_E_FULL is treated as out of protocol, and any other failure as a disconnection.
            if (status == PEL_E_FULL) return kNetProtocolError;
            if (status != PEL_OK) return kNetDisconnected;
            // The first reliable message must be a single word equal to kNetAccept; anything else
            // fails.
            if (length != 0) {
                const std::optional<uint32_t> word = netDecodeWord(message, length);
                return word && int32_t(*word) == kNetAccept ? kNetOk : kNetProtocolError;
            }
            // The hello is resent after each wait, about every 100 ms (a second for a spectator),
            // until the accept arrives. Only PEL_E_IO from the send fails.
            if (uint32_t code = wait()) return code;
            if (pelUdpSend(h_.accepted, nullptr, 0, helloBytes.data(), kNetHelloSize) == PEL_E_IO)
                return kNetDisconnected;
        }
    }

    // Punch hellos on the session that was not accepted, so that its path opens too.
    uint32_t punch() {
        // When main was accepted, the relay session is the other one; otherwise main is. With main
        // accepted and no relay path, there is nothing to punch.
        PEL_UDP* other = h_.accepted == h_.main ? h_.relay.session : h_.main;
        if (!other) return kNetOk;
        // Punch hellos carry a zero key and identifier.
        const auto punchBytes = netEncodeHello({kNetHelloPunch, 0, 0});
        for (int i = 0; i < kPunchHellos; ++i) {
            pump();
            if (!netPollCancel(context_, 10)) return kNetCancelled;
            pelUdpSend(other, nullptr, 0, punchBytes.data(), kNetHelloSize);
        }
        return kNetOk;
    }

    uint32_t awaitDescription() {
        for (;;) {
            pump();
            uint8_t message[256];
            uint32_t length = 0;
            // Here any receive failure, including an overlong message, counts as a disconnection,
            // unlike in awaitAccept.
            if (pelUdpReceiveReliable(h_.accepted, &length, message, sizeof message) != PEL_OK)
                return kNetDisconnected;
            if (length != 0) return checkDescription(message, length);
            if (uint32_t code = wait()) return code;
        }
    }

    uint32_t checkDescription(const uint8_t* message, uint32_t length) {
        const std::optional<NetDescription> d = netDecodeDescription(message, length);
        // Game and version are checked before the count. A peer of another game therefore reports
        // kNetWrongGame even when its count differs too.
        if (!d) return kNetProtocolError;
        if (d->gameId != context_.gameId) return kNetWrongGame;
        if (d->gameVersion != context_.gameVersion) return kNetWrongVersion;
        // The host's player count must match the lobby's table. Example: a table of 3 against a
        // description of 4 fails.
        if (d->playerCount > kNetMaxPlayers || d->playerCount != h_.table.count)
            return kNetProtocolError;
        if (spectator_) return kNetOk;
        // Only a participant takes its index from the host. An index at or past the count, such as
        // 3 of 3, fails.
        if (d->playerIndex >= d->playerCount) return kNetProtocolError;
        h_.localIndex = static_cast<int32_t>(d->playerIndex);
        return kNetOk;
    }

    // Sends its tick counter as the unreliable block every tick and takes 300 echoes; the
    // result goes to the host, which answers with everyone's connect states and latencies.
    uint32_t measureLatency() {
        // tick is always the next value to send, so the ticks sent so far run from 1 to tick - 1.
        uint32_t tick = 1, samples = 0;
        uint64_t sum = 0;
        PEL_FRAME frame;
        // The loop is paced at kNetSetupTicksPerSecond by the frame timer, not by the cancel poll.
        pelFrameInit(&frame, kNetSetupTicksPerSecond);
        for (;;) {
            receive();
            bool finished = false;
            if (uint32_t code = takeEchoes(tick, samples, sum, finished)) return code;
            // Once enough samples are in, sending stops. The loop keeps ticking until the host's
            // connect info arrives.
            if (!finished && samples < kNetLatencySamples) {
                const auto block = netEncodeWord(tick++);
                if (pelUdpSend(h_.accepted, nullptr, 0, block.data(), kNetWordSize) == PEL_E_IO)
                    return kNetDisconnected;
            }
            // The tick that took the table still sends, acknowledging it.
            pelUdpSendPump(h_.main);
            // Both sessions' send pumps run every tick; the relay's runs only when it exists.
            if (h_.relay.session) pelUdpSendPump(h_.relay.session);
            // A 0 ms poll only pumps messages and checks the lobby, so it adds no delay to the
            // tick.
            if (!netPollCancel(context_, 0)) return kNetCancelled;
            if (finished) return kNetOk;
            pelFrameStep(&frame);
            pelFrameWait(&frame);
        }
    }

    uint32_t takeEchoes(uint32_t tick, uint32_t& samples, uint64_t& sum, bool& finished) {
        for (;;) {
            uint8_t message[256];
            uint32_t length = 0;
            if (pelUdpReceiveReliable(h_.accepted, &length, message, sizeof message) != PEL_OK)
                return kNetDisconnected;
            if (length == 0) return kNetOk;
            if (length == kNetWordSize) {
                // A word-sized message is read as an echo of an earlier tick.
                const uint32_t echo = *netDecodeWord(message, length);
                // An echo of a tick not yet sent is out of protocol.
                if (echo >= tick) return kNetProtocolError;
                // Echoes still in flight after the last sample are dropped.
                if (samples >= kNetLatencySamples) continue;
                sum += netLatencySample(tick, echo);
                // When the count is reached, the summed samples go through netLatencyFrames, and
                // the result is sent to the host reliably at once.
                if (++samples == kNetLatencySamples) {
                    const uint32_t latency = netLatencyFrames(sum);
                    if (uint32_t code =
                            netSetupSend(h_.accepted, netEncodeWord(latency).data(), kNetWordSize))
                        return code;
                }
                continue;
            }
            const std::optional<NetConnectInfo> info = netDecodeConnectInfo(message, length);
            // Anything other than a word must be the connect info, and it is only valid after
            // every sample; earlier it is out of protocol.
            if (!info || samples < kNetLatencySamples) return kNetProtocolError;
            storeConnectInfo(*info);
            // finished lets measureLatency run this tick's send pumps before returning.
            finished = true;
            return kNetOk;
        }
    }

    void storeConnectInfo(const NetConnectInfo& info) {
        // All four slots are written, so players past the count take whatever the host sent for
        // them.
        for (uint32_t i = 0; i < kNetMaxPlayers; ++i) {
            h_.table.players[i].connect = info.connect[i];
            h_.table.players[i].latency = info.latency[i];
            netLogConnectInfo("clientSetup", i, info.connect[i], info.latency[i]);
        }
    }

    // Waits until the host has acknowledged everything sent.
    uint32_t flush() {
        for (;;) {
            // A dropped accepted session fails the flush. Otherwise the usual cancel-polling wait
            // runs between checks.
            if (pelUdpGetState(h_.accepted) != PEL_OK) return kNetDisconnected;
            if (pelUdpGetUnacknowledged(h_.accepted) == 0) return kNetOk;
            pump();
            if (uint32_t code = wait()) return code;
        }
    }

    NetContext& context_;
    const NetSessionPlan& plan_;
    const bool spectator_;
    NetHandover h_;
};

std::unique_ptr<Net> peerSetup(NetContext& context, const NetSessionPlan& plan, bool spectator) {
    uint32_t code = kNetOk;
    {
        PeerSetup setup(context, plan, spectator);
        code = setup.run();
        if (code == kNetOk) {
            // A delivery that starts may take the sessions out of the hand-over; whatever it
            // leaves closes with setup.
            if (std::unique_ptr<Net> net = netStartDelivery(context, setup.handover())) return net;
            code = kNetCancelled;
        }
    }  // every session closes here
    // A spectator's cancel is an ordinary finish, not a failure, so the lobby hears
    // kLobbyAnswerFinished. Every other code maps through netSetupFailureRecord.
    const bool cancelledSpectator = spectator && code == kNetCancelled;
    // This relies on context.lobby being set, as Net::create checks before any set-up.
    context.lobby->write(cancelledSpectator ? kLobbyAnswerFinished : netSetupFailureRecord(code));
    return nullptr;
}

}  // namespace

std::unique_ptr<Net> clientSetup(NetContext& context, const NetSessionPlan& plan) {
    // A participant set-up measures latency and learns its index from the host.
    return peerSetup(context, plan, false);
}

std::unique_ptr<Net> spectatorSetup(NetContext& context, const NetSessionPlan& plan) {
    // A spectator set-up keeps index -2, and a cancel finishes it instead of failing it.
    return peerSetup(context, plan, true);
}
