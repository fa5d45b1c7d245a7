#pragma once
#include "net/delivery_data.h"
#include "net/setup_handover.h"

// A participant's session data: the host's session and its own input's frame counter.
class ParticipantData final : public DataCommon {
public:
    // Takes the hand-over's sessions.
    ParticipantData(NetContext& context, NetHandover& handover);
    ~ParticipantData() override;

    void shutDown() override;

    PEL_UDP* accepted = nullptr;  // the session the states use: main or the relay path's
    const uint32_t ownIndex;
    uint32_t counter = 0;  // one per tick
    uint32_t echo = 0;     // the frame number the last bundle carried for this participant

protected:
    std::optional<NetPlayState> runState(NetPlayState state) override;
    void keepAlive() override;
    void pollLounge() override;

private:
    std::optional<NetPlayState> workStart();
    std::optional<NetPlayState> workWait();
    std::optional<NetPlayState> workReady();
    std::optional<NetPlayState> workPlay();
    // The next message from the host into the buffer: its length (0: none yet), or nothing
    // after failing with netTakeError(take, tooLongError).
    std::optional<uint32_t> take(uint8_t* buffer, uint32_t room, uint32_t tooLongError);
    // Takes one play message; false when none is left or the session failed.
    bool takePlayMessage(std::optional<NetPlayState>& next);
    void sendInput();
    void send(uint8_t code);
};
