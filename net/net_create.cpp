/*
 * Picks the set-up by the role in the lobby's session plan and returns its session. Without a
 * lobby link or a plan it returns nothing, and the game plays offline.
 */
#include "net/lobby_records.h"
#include "net/net.h"
#include "net/net_context.h"
#include "net/setup_steps.h"
#include "render3d/diagnostics/diagnostics.h"

std::unique_ptr<Net> Net::create(NetContext& context) {
    if (!context.lobby) return nullptr;
    const std::optional<NetSessionPlan> plan = readSessionPlan(*context.lobby);
    if (!plan) return nullptr;
    std::unique_ptr<Net> net;
    // A role outside these three leaves net null, so it fails like a failed set-up.
    switch (plan->role) {
    case NetRole::Host:
        net = serverSetup(context, *plan);
        break;
    case NetRole::Participant:
        net = clientSetup(context, *plan);
        break;
    case NetRole::Spectator:
        net = spectatorSetup(context, *plan);
        break;
    }
    if (net) return net;
    // A failed set-up never falls back to offline play.
    context.lobby->write(kLobbyAnswerFailure);
    l3dThrowGameExcept();
}
