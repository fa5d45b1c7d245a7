#pragma once
// The option-table keys of the field engine's natives, interned once per engine VM beside the
// base engine's 17, in this order.
#include <array>
#include <cstdint>

#include "engine/script/script_object.h"

class ScriptVM;

namespace vor {

enum class FieldKey : uint32_t {
    Notifies,
    CenterX,
    CenterY,
    CenterRange,
    CenterBias,
    Power,
    FrameStart,
    FrameEnd,
    FrameDead,
    Event,
    Status,
    Intr,
    Pos,
    Rot,
    RotAxis,
    RotAngle,
    Rots,
    RotXZ,
    Posrot,
    Count,
    Type,
    Timeout,
    Owner,
    OwnerTrack,
    TrackRotLimit,
    CollAttackMask,
    Target,
    TargetOffset,
    TargetOffsetFix,
    LockonBias,
    System,
    Life,
    Scale,
    SlideAngle,
    SlipAngle,
    SlipFall,
    Dir,
    Reflect,
    No,
    Options,
    Args,
    Marker,
    KeyCount
};
inline constexpr uint32_t kFieldKeyCount = static_cast<uint32_t>(FieldKey::KeyCount);
extern const char16_t* const kFieldKeyNames[kFieldKeyCount];

class KeyTable {
public:
    // Every key as a string value of the VM.
    explicit KeyTable(ScriptVM& vm);

    const ScriptObject& operator[](FieldKey key) const {
        return values_[static_cast<uint32_t>(key)];
    }

private:
    std::array<ScriptObject, kFieldKeyCount> values_;
};

}  // namespace vor
