#pragma once
#include <cstdint>
#include <memory>

#include "framework/input/controller.h"

struct NetContext;

// A player's input as the network session hands it over or takes it: the same five words as a
// controller source.
using NetInputSource = PEL_CONTROLLER_SOURCE;

// A network-play session, as System, the frame loop and the natives use it; all calls on the
// main thread. Deleting the session closes it. Offline play has no session at all.
class Net {
public:
    virtual ~Net() = default;

    // Reads the session the lobby describes and sets it up: nothing without a lobby link or
    // when the records do not describe a session (offline play). A failed set-up writes its
    // record and then 6 to the lobby and throws LExceptGame.
    static std::unique_ptr<Net> create(NetContext& context);

    // Releases the session data now; the handle answers nothing further.
    virtual void close() = 0;
    // Takes the local player's input source and asks it for its count.
    virtual void setLocalInput(const NetInputSource& source) = 0;
    virtual int32_t getPlayerCount() = 0;
    // Server 0, a client its index, a spectator -2.
    virtual int32_t getLocalPlayerIndex() = 0;
    // The player's lobby identifier, name (zero-terminated) and measured latency in frames;
    // an index outside the table answers the zero record.
    virtual uint32_t getPlayerId(int32_t player) = 0;
    virtual const char16_t* getPlayerName(int32_t player) = 0;
    virtual int32_t getPlayerConnect(int32_t player) = 0;
    virtual uint32_t getPlayerLatency(int32_t player) = 0;
    // The largest latency in the table, in frames.
    virtual uint32_t getInputDelay() = 0;
    // Waits until the session runs.
    virtual void start() = 0;
    // Finishes a round and waits for the peers' acknowledgement.
    virtual void resetRound() = 0;
    virtual uint32_t getSharedSeed() = 0;
    virtual void setReady() = 0;
    // True once the first input bundle has arrived; a failed session is fatal inside.
    virtual bool isReady() = 0;
    // Makes the next frame's inputs current; true when they were already waiting.
    virtual bool nextFrame() = 0;
    // Fills a source over the player's received input; false past the player count.
    virtual bool getPlayerInput(NetInputSource* source, int32_t player) = 0;
};
