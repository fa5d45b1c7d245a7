/*
 * Serves the host's spectators. Stream bytes are appended to pages that are kept for the whole
 * session. A new session waits in a pending list while it says hello, gets the game description
 * and answers with its version. A pending spectator becomes active only once the lobby has
 * announced a target with the same key and identifier. pump must run repeatedly: it accepts,
 * advances each pending entry one step, punches towards one target and feeds each active spectator
 * from its own page and offset.
 */
#include "net/relay_hub.h"

#include <algorithm>
#include <cstring>

#include "net/net_pump.h"
#include "net/play_messages.h"
#include "net/setup_steps.h"
#include "net/wire_messages.h"
#include "platform/os/clock.h"

NetRelayHub::NetRelayHub(NetContext& context, const NetPlayerTable& table)
    : context_(context), table_(table) {}

NetRelayHub::~NetRelayHub() {
    // Pending and active lists own their sessions. Targets hold no session.
    for (const Pending& entry : pending_) pelUdpClose(entry.session);
    for (const Active& spectator : active_) pelUdpClose(spectator.session);
}

uint32_t NetRelayHub::now() { return netClock(context_).milliseconds(); }

void NetRelayHub::append(const uint8_t* bytes, uint32_t size) {
    // Fills the last page before opening a new one. With 8090 bytes on the last page, a 5-byte
    // record puts 2 bytes there and 3 on a new page.
    while (!closing_ && size != 0) {
        if (pages_.empty() || pages_.back()->count == kNetPageBytes)
            pages_.push_back(std::make_unique<Page>());
        Page& page = *pages_.back();
        const uint32_t part = std::min(size, kNetPageBytes - page.count);
        std::memcpy(page.data + page.count, bytes, part);
        page.count += part;
        bytes += part;
        size -= part;
    }
}

void NetRelayHub::addPending(PEL_UDP* session) {
    if (pending_.size() >= kNetHubPending) {
        pelUdpClose(session);
        return;
    }
    // Starts in state 0 with no key or identifier, and the idle clock starts now.
    pending_.push_back({session, 0, 0, 0, now()});
}

bool NetRelayHub::bindKeys(PEL_UDP* session, uint32_t key, uint32_t id) {
    const auto entry = std::find_if(pending_.begin(), pending_.end(),
                                    [session](const Pending& p) { return p.session == session; });
    if (entry == pending_.end()) return false;
    // Only bound entries (state above 0) count, so the entry being bound, still in state 0, never
    // blocks itself.
    const bool taken = std::any_of(pending_.begin(), pending_.end(),
                                   [id](const Pending& p) { return p.state > 0 && p.id == id; });
    if (entry->state != 0 || taken) {
        // Removing the entry here is why advance returns false after a failed bind, so pump does
        // not step past the next entry.
        removePending(size_t(entry - pending_.begin()), true);
        return false;
    }
    entry->key = key;
    entry->id = id;
    entry->state = 1;
    return true;
}

void NetRelayHub::addTarget(uint32_t key, uint32_t id, uint32_t address, int32_t port) {
    const bool known =
        std::any_of(targets_.begin(), targets_.end(), [id](const Target& t) { return t.id == id; });
    // A second announcement for a known identifier is ignored, and announcements past 32 are
    // dropped.
    if (targets_.size() < kNetHubTargets && !known) targets_.push_back({key, id, address, port});
}

void NetRelayHub::removeSpectator(uint32_t id) {
    // Walks backwards so each erase leaves the indices still to visit unchanged.
    for (size_t i = pending_.size(); i-- > 0;)
        if (pending_[i].state > 0 && pending_[i].id == id) removePending(i, true);
    for (size_t i = targets_.size(); i-- > 0;) {
        if (targets_[i].id != id) continue;
        targets_.erase(targets_.begin() + ptrdiff_t(i));
        // Keeps the cursor on the same target after an earlier one is erased. With targets A B C
        // and the cursor on C (2), erasing A moves it to 1.
        if (cursor_ > i) --cursor_;
    }
    for (size_t i = active_.size(); i-- > 0;) {
        if (active_[i].id != id) continue;
        pelUdpClose(active_[i].session);
        active_.erase(active_.begin() + ptrdiff_t(i));
    }
}

int32_t NetRelayHub::pendingState(uint32_t id) const {
    // Returns the first entry with that identifier. Unbound entries still carry identifier 0.
    for (const Pending& entry : pending_)
        if (entry.id == id) return int32_t(entry.state);
    return -1;
}

void NetRelayHub::removePending(size_t index, bool closeSession) {
    if (closeSession) pelUdpClose(pending_[index].session);
    pending_.erase(pending_.begin() + ptrdiff_t(index));
}

bool NetRelayHub::pump(PEL_UDP* main, PEL_UDP* relay) {
    for (PEL_UDP* host : {main, relay}) {
        PEL_UDP* peer = nullptr;
        while (host && pelUdpAccept(host, &peer) == PEL_OK) addPending(peer);
    }
    for (size_t i = 0; i < pending_.size();) {
        // A false result means the entry at i was removed, so the next entry now sits at i and i
        // is not advanced.
        if (!advance(i)) continue;
        netDropBlocks(pending_[i].session);
        // Unsigned subtraction keeps the elapsed time right across the millisecond counter
        // wrapping. An entry silent for 10000 ms or more is closed.
        if (now() - pending_[i].time >= kNetHubIdleMs) {
            removePending(i, true);
            continue;
        }
        ++i;
    }
    // Only one target is punched per pump, round-robin.
    punchNextTarget(relay);
    for (size_t i = 0; i < active_.size();) {
        // A spectator that feed rejects is closed and erased, and the same index is checked again.
        if (feed(active_[i])) {
            ++i;
            continue;
        }
        pelUdpClose(active_[i].session);
        active_.erase(active_.begin() + ptrdiff_t(i));
    }
    return !active_.empty();
}

bool NetRelayHub::advance(size_t index) {
    Pending& entry = pending_[index];
    uint8_t message[kNetHelloSize];
    uint32_t length = 0;
    switch (entry.state) {
    case 0: {
        // Takes only the newest unreliable block, so older hellos queued before it are skipped.
        const PEL_STATUS status =
            pelUdpReceiveLatest(entry.session, &length, message, sizeof message);
        if (status == PEL_E_IO) {
            removePending(index, true);
            return false;
        }
        const std::optional<NetHello> hello =
            status == PEL_OK ? netDecodeHello(message, length) : std::nullopt;
        // Garbage or nothing yet leaves the entry waiting, and its idle clock keeps running.
        if (!hello) return true;
        if (hello->kind == kNetHelloPunch) {
            removePending(index, true);
            return false;
        }
        // A participant's hello, or any other kind, is ignored here and the entry waits until it
        // idles out.
        if (hello->kind != kNetHelloSpectator) return true;
        entry.time = now();
        PEL_UDP* session = entry.session;
        // The session is copied first because a failed bind erases the entry that the reference
        // points to.
        if (!bindKeys(session, hello->key, hello->id)) return false;
        netSetupSend(session, netEncodeWord(uint32_t(kNetAccept)).data(), kNetWordSize);
        return true;
    }
    case 1: {
        // The last field is 0 for a spectator, while the participants' descriptions carry their
        // player index.
        const NetDescription description{context_.gameId, context_.gameVersion, table_.count, 0};
        netSetupSend(entry.session, netEncodeDescription(description).data(), kNetDescriptionSize);
        entry.time = now();
        entry.state = 2;
        return true;
    }
    case 2: {
        const PEL_STATUS status =
            pelUdpReceiveReliable(entry.session, &length, message, kNetVersionAnswerSize);
        if (status == PEL_E_IO) {
            removePending(index, true);
            return false;
        }
        // A successful call with length 0 means no reliable message has arrived yet, so the idle
        // clock is not refreshed.
        if (status == PEL_OK && length == 0) return true;
        entry.time = now();
        const std::optional<NetVersionAnswer> answer =
            status == PEL_OK ? netDecodeVersionAnswer(message, length) : std::nullopt;
        // Any other status, an undecodable answer or a different game or version removes the
        // spectator.
        if (!answer || answer->gameId != context_.gameId ||
            answer->gameVersion != context_.gameVersion) {
            removePending(index, true);
            return false;
        }
        entry.state = 3;
        return true;
    }
    default:
        // The time is refreshed on every pump in state 3, so an entry waiting for the lobby's
        // announcement is never removed by the idle limit.
        entry.time = now();
        return activate(index);
    }
}

bool NetRelayHub::activate(size_t index) {
    // Copied by value because removePending below erases the vector element.
    const Pending entry = pending_[index];
    const auto target = std::find_if(targets_.begin(), targets_.end(), [&entry](const Target& t) {
        return t.key == entry.key && t.id == entry.id;
    });
    // Without a matching announcement the entry stays in state 3 and is tried again next pump.
    if (target == targets_.end()) return true;
    const size_t at = size_t(target - targets_.begin());
    targets_.erase(target);
    // The target is consumed even when the spectator is then turned away for lack of room.
    if (cursor_ > at) --cursor_;
    if (active_.size() >= kNetHubActive) {
        removePending(index, true);
        return false;
    }
    // Page 0, offset 0: each new spectator receives the stream from its beginning. The session
    // moves to the active list, so removePending must not close it.
    active_.push_back({false, entry.session, freePhase(), 0, 0, entry.id});
    removePending(index, false);
    return false;
}

uint32_t NetRelayHub::freePhase() const {
    // Returns the smallest countdown no active spectator uses. With countdowns 0 and 1 taken it
    // returns 2. Since at most 16 spectators are active, some value up to 16 is always free.
    for (uint32_t phase = 0;; ++phase)
        if (std::none_of(active_.begin(), active_.end(),
                         [phase](const Active& a) { return a.countdown == phase; }))
            return phase;
}

void NetRelayHub::punchNextTarget(PEL_UDP* relay) {
    if (targets_.empty()) return;
    // The cursor advances before sending, so with targets at 0 and 1 and the cursor on 0, target 1
    // is punched first.
    cursor_ = (cursor_ + 1) % targets_.size();
    const Target& target = targets_[cursor_];
    // A target without an address or with port -1 is skipped for this turn.
    if (relay && target.address != 0 && target.port != -1)
        pelUdpSendHello(relay, target.address, static_cast<uint16_t>(target.port));
}

bool NetRelayHub::feed(Active& spectator) {
    PEL_UDP* session = spectator.session;
    uint8_t message[kNetMessageBytes];
    uint32_t length = 0;
    // Everything a spectator sends reliably is read and thrown away, so its queue does not fill.
    while (pelUdpReceiveReliable(session, &length, message, sizeof message) == PEL_OK &&
           length != 0) {
    }
    netDropBlocks(session);
    // Any raw state other than 4 drops the spectator.
    if (pelUdpGetRawState(session) != 4) return false;
    // Once the end mark is out, the spectator is kept only until every sent byte has been
    // acknowledged.
    if (spectator.endSent) return pelUdpGetUnacknowledged(session) != 0;
    bool keepAlivePump = closing_;
    // Counts down one skipped send per pump. At zero it resets to 16 and allows a keep-alive, so
    // each spectator sends in one pump out of 17, at the phase freePhase gave it.
    if (!closing_ && spectator.countdown > 0) {
        --spectator.countdown;
        pelUdpSkipNextSend(session);
    } else if (!closing_) {
        keepAlivePump = true;
        spectator.countdown = kNetHubPhases;
    }
    // When a send fails, the spectator is kept, and the end mark and keep-alive wait for a later
    // pump with the stream fully queued.
    if (!queueStream(spectator)) return true;
    if (closing_ && pelUdpSend(session, &kNetEndOfStream, 1, nullptr, 0) == PEL_OK)
        spectator.endSent = true;
    // A keep-alive goes out only when nothing is unacknowledged, since pending data already keeps
    // the session alive.
    if (keepAlivePump && pelUdpGetUnacknowledged(session) == 0)
        pelUdpSend(session, &kNetKeepAliveToPeer, 1, nullptr, 0);
    return true;
}

bool NetRelayHub::queueStream(Active& spectator) {
    for (;;) {
        // With no pages yet there is nothing to send.
        if (spectator.page >= pages_.size()) return true;
        const Page& page = *pages_[spectator.page];
        // The spectator moves to the next page only once the current one is full and a next one
        // exists. Otherwise it stays at the end and resumes when more bytes are appended.
        if (spectator.offset == kNetPageBytes && spectator.page + 1 < pages_.size()) {
            ++spectator.page;
            spectator.offset = 0;
            continue;
        }
        // Sends at most 256 bytes per message. At offset 8000 on a full page, 92 bytes go, then
        // the offset reaches 8092 and the next page starts.
        const uint32_t part = std::min(page.count - spectator.offset, kNetMessageBytes);
        if (part == 0) return true;
        if (pelUdpSend(spectator.session, page.data + spectator.offset, part, nullptr, 0) != PEL_OK)
            return false;
        spectator.offset += part;
    }
}
