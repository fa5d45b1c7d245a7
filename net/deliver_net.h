#pragma once
// The session objects of host and participant: the game side of the delivery thread.
#include <memory>

#include "net/delivery_data.h"
#include "net/net.h"
#include "net/setup_handover.h"

// What host and participant share: every operation but start and the local index.
class NetDeliver : public Net {
public:
    explicit NetDeliver(NetContext& context) : context_(context) {}
    ~NetDeliver() override;

    void close() override;
    void setLocalInput(const NetInputSource& source) override;
    int32_t getPlayerCount() override;
    uint32_t getPlayerId(int32_t player) override;
    const char16_t* getPlayerName(int32_t player) override;
    int32_t getPlayerConnect(int32_t player) override;
    uint32_t getPlayerLatency(int32_t player) override;
    uint32_t getInputDelay() override;
    void resetRound() override;
    uint32_t getSharedSeed() override;
    void setReady() override;
    bool isReady() override;
    bool nextFrame() override;
    bool getPlayerInput(NetInputSource* source, int32_t player) override;

    // The data, for tests that look inside.
    DataCommon* data() const { return data_.get(); }

protected:
    // Starts the thread over the data; false after reporting the failure (the data released).
    bool startData(std::unique_ptr<DataCommon> data, const char* tag, const char16_t* format);
    // Waits every 20 ms until the round has started.
    void awaitStart();
    // Leaves through netFatal when the error code is set; the caller holds no lock.
    void checkError(uint32_t code);

    NetContext& context_;
    std::unique_ptr<DataCommon> data_;
    NetPlayerTable table_{};
};

class NetDeliverServer final : public NetDeliver {
public:
    using NetDeliver::NetDeliver;
    // Builds the host's data from the hand-over and starts its thread.
    bool init(NetHandover& handover);
    int32_t getLocalPlayerIndex() override { return 0; }
    void start() override;
};

class NetDeliverClient final : public NetDeliver {
public:
    using NetDeliver::NetDeliver;
    bool init(NetHandover& handover);
    int32_t getLocalPlayerIndex() override { return index_; }
    void start() override;

private:
    int32_t index_ = 0;
};

// The session object of a finished set-up for its role; null when it could not start.
std::unique_ptr<Net> netStartPlay(NetContext& context, NetHandover& handover);
