#include "tools/writers/cpvm_writer.h"

#include "tools/writers/big_endian.h"

namespace tools::writers {

namespace {

void putS32(std::string& out, int32_t value) { putU32BigEndian(out, static_cast<uint32_t>(value)); }

void putVec(std::string& out, const CpvmVec& v) {
    putS32(out, v.x);
    putS32(out, v.y);
    putS32(out, v.z);
}

void putString(std::string& out, const std::u16string& text) {
    putU32BigEndian(out, static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) putBigEndian(out, unit, 2);
}

void putTriangle(std::string& out, const CpvmTriangle& t) {
    putVec(out, t.a);
    putVec(out, t.b);
    putVec(out, t.c);
    putU32BigEndian(out, t.attribute);
    for (int32_t neighbour : t.neighbours) putS32(out, neighbour);
    for (const std::vector<int32_t>& fan : t.fans) {
        putU32BigEndian(out, static_cast<uint32_t>(fan.size()));
        for (int32_t index : fan) putS32(out, index);
    }
    putU32BigEndian(out, t.landGroup);
    putU32BigEndian(out, t.group);
}

}  // namespace

std::string writeCpvm(const CpvmFile& file) {
    std::string out;
    putU32BigEndian(out, file.magic);
    putU32BigEndian(out, file.version);
    putU32BigEndian(out, file.meshIndexKind);
    putU32BigEndian(out, file.meshIndexLevels);
    putU32BigEndian(out, file.objectIndexKind);
    putU32BigEndian(out, file.objectIndexLevels);
    putU32BigEndian(out, static_cast<uint32_t>(file.events.size()));
    for (const CpvmEvent& event : file.events) {
        putS32(out, event.no);
        putS32(out, event.type);
        putU32BigEndian(out, static_cast<uint32_t>(event.options.size()));
        for (const std::u16string& option : event.options) putString(out, option);
    }
    putU32BigEndian(out, static_cast<uint32_t>(file.groups.size()));
    for (const CpvmGroup& group : file.groups) {
        putString(out, group.name);
        putU32BigEndian(out, group.flags);
        putU32BigEndian(out, static_cast<uint32_t>(group.events.size()));
        for (uint32_t index : group.events) putU32BigEndian(out, index);
    }
    for (const std::vector<CpvmTriangle>& layer : file.layers) {
        putU32BigEndian(out, static_cast<uint32_t>(layer.size()));
        for (const CpvmTriangle& triangle : layer) putTriangle(out, triangle);
    }
    putVec(out, file.boundsMinimum);
    putVec(out, file.boundsMaximum);
    return out;
}

}  // namespace tools::writers
