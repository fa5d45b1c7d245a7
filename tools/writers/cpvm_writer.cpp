/*
 * Serializes a CpvmFile to bytes in record order: six header words, counted events, counted
 * groups, the three counted triangle layers, then the two bound vectors. Every list is preceded by
 * its size written as a u32, with no values checked. A triangle writes its corners, its attribute,
 * its three neighbours, its three counted fans and then its two group words.
 */
#include "tools/writers/cpvm_writer.h"

#include "tools/writers/big_endian.h"

namespace tools::writers {

namespace {

// The cast keeps the two's-complement bit pattern, so -1 is written as FF FF FF FF.
void putS32(std::string& out, int32_t value) { putU32BigEndian(out, static_cast<uint32_t>(value)); }

void putCount(std::string& out, size_t count) {
    putU32BigEndian(out, static_cast<uint32_t>(count));
}

void putVec(std::string& out, const CpvmVec& v) {
    putS32(out, v.x);
    putS32(out, v.y);
    putS32(out, v.z);
}

// A u32 count of UTF-16 units, then the units big-endian, no terminator.
void putString(std::string& out, const std::u16string& text) {
    putCount(out, text.size());
    for (char16_t unit : text) putBigEndian(out, unit, 2);
}

// The event number and type come first, then the option count, then each option as a counted
// string.
void putEvent(std::string& out, const CpvmEvent& event) {
    putS32(out, event.no);
    putS32(out, event.type);
    putCount(out, event.options.size());
    for (const std::u16string& option : event.options) putString(out, option);
}

void putGroup(std::string& out, const CpvmGroup& group) {
    putString(out, group.name);
    putU32BigEndian(out, group.flags);
    putCount(out, group.events.size());
    // Event indices are written as the record holds them; they are not checked against the event
    // list.
    for (uint32_t index : group.events) putU32BigEndian(out, index);
}

void putTriangle(std::string& out, const CpvmTriangle& triangle) {
    putVec(out, triangle.a);
    putVec(out, triangle.b);
    putVec(out, triangle.c);
    putU32BigEndian(out, triangle.attribute);
    for (int32_t neighbour : triangle.neighbours) putS32(out, neighbour);
    for (const std::vector<int32_t>& fan : triangle.fans) {
        putCount(out, fan.size());
        for (int32_t index : fan) putS32(out, index);
    }
    putU32BigEndian(out, triangle.landGroup);
    putU32BigEndian(out, triangle.group);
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
    putCount(out, file.events.size());
    for (const CpvmEvent& event : file.events) putEvent(out, event);
    putCount(out, file.groups.size());
    for (const CpvmGroup& group : file.groups) putGroup(out, group);
    // All three layers are always written, in land, wall, ceiling order, each with its own count
    // and no separator between them.
    for (const std::vector<CpvmTriangle>& layer : file.layers) {
        putCount(out, layer.size());
        for (const CpvmTriangle& triangle : layer) putTriangle(out, triangle);
    }
    putVec(out, file.boundsMinimum);
    putVec(out, file.boundsMaximum);
    return out;
}

}  // namespace tools::writers
