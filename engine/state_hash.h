#pragma once
// The state hash of an engine: 64 bits of our own (FNV-1a) over a canonical byte stream of its
// simulation state, integers little-endian and floats by their bit pattern, in a fixed order.
// The state is split into named components (the engine's own fields, then each engine's
// world), so that two runs that part can be told where they parted. Presentation (drawing,
// sound, effects, the renderer's generator) is never part of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StateHash {
public:
    struct Component {
        std::string name;
        uint64_t hash;
    };

    // Starts the named component; what is added from now on goes into it.
    void begin(const char* name);
    void addU32(uint32_t value);
    void addI32(int32_t value) { addU32(static_cast<uint32_t>(value)); }
    void addU64(uint64_t value);
    void addBool(bool value) { addU32(value ? 1 : 0); }
    void addFloat(float value);

    const std::vector<Component>& components() const { return components_; }
    // The hash of every component's name and hash, in order.
    uint64_t total() const;

private:
    void addByte(uint8_t byte);

    std::vector<Component> components_;
};
