#pragma once
#include <memory>

#include "net/delivery_data.h"
#include "net/relay_hub.h"
#include "net/setup_handover.h"

// Flags of a host's client record.
inline constexpr uint32_t kNetClientReady = 0x1;
inline constexpr uint32_t kNetClientFresh = 0x2;     // no input message since the last bundle
inline constexpr uint32_t kNetClientDraining = 0x4;  // in stall wait, not yet drained

// The host's view of one participant.
struct NetClientRecord {
    uint32_t error = 0;
    PEL_UDP* session = nullptr;
    uint32_t flags = 0;
    uint32_t input = 0;    // the merged input words since the last bundle
    uint32_t frameNo = 0;  // of its newest input message
    uint32_t lead = 0;
};

// The host's session data: one record per client, the relay hub and the stall countdown.
class HostData final : public DataCommon {
public:
    // Takes the hand-over's sessions; its pending peers go to the hub.
    HostData(NetContext& context, NetHandover& handover);
    ~HostData() override;

    void shutDown() override;

    std::unique_ptr<NetRelayHub> hub;
    const uint32_t clientCount;
    NetClientRecord clients[kNetMaxPlayers - 1];
    uint32_t stallCountdown = 0;

protected:
    std::optional<NetPlayState> runState(NetPlayState state) override;
    bool anyClientFailed() override;
    void keepAlive() override;
    void pollLounge() override;

private:
    std::optional<NetPlayState> workStart();
    std::optional<NetPlayState> workReady();
    std::optional<NetPlayState> workPlay();
    // Keeps the client's first error; anyClientFailed decides what it means for the session.
    void clientError(uint32_t k, uint32_t code);
    // Queues a reliable message to every client without error.
    void sendAll(const uint8_t* bytes, uint32_t size);
    void sendAll(uint8_t code) { sendAll(&code, 1); }
    // Takes the client's waiting reliable messages; false after an error.
    bool takeStartMessages(uint32_t k);
    void takeReadyMessages(uint32_t k);
    // The client's inputs and messages in play; true when it asks for a stall.
    bool playClient(uint32_t k);
    void takeInputs(NetClientRecord& client, uint32_t k);
    bool stallTrigger() const;
    void stallTransition(bool trigger);
    void makeBundle();
    void finishReset();
    bool flushClients();
};
