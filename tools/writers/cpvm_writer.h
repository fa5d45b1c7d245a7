#pragma once
// Map collision files ("cpvm"): big-endian u32 and s32 words, vectors of three s32 in 1/1024
// units, strings as a u32 count of UTF-16 units followed by the big-endian units; no padding.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::writers {

struct CpvmVec {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const CpvmVec&) const = default;
};

struct CpvmEvent {
    int32_t no = 0;
    int32_t type = 0;
    std::vector<std::u16string> options;
};

struct CpvmGroup {
    std::u16string name;
    uint32_t flags = 0;  // bit 0 not blocking, bit 1 bullets pass
    std::vector<uint32_t> events;
};

struct CpvmTriangle {
    CpvmVec a, b, c;                                // (B - A) x (C - B) points to the open side
    uint32_t attribute = 0;                         // slope to +y in 1/1024 radian
    std::array<int32_t, 3> neighbours{-1, -1, -1};  // across A-B, B-C, C-A
    std::array<std::vector<int32_t>, 3> fans;       // of A, B, C: the others touching it
    uint32_t landGroup = 0;                         // 0xFFFFFFFF for none
    uint32_t group = 0;
};

enum CpvmLayer { CpvmLand = 0, CpvmWall = 1, CpvmCeiling = 2 };

struct CpvmFile {
    uint32_t magic = 0x4350564D;  // "CPVM"
    uint32_t version = 0;
    uint32_t meshIndexKind = 0;  // 1 octree, 0 quadtree
    uint32_t meshIndexLevels = 10;
    uint32_t objectIndexKind = 0;  // 0 quadtree, 1 octree
    uint32_t objectIndexLevels = 10;
    std::vector<CpvmEvent> events;
    std::vector<CpvmGroup> groups;
    std::array<std::vector<CpvmTriangle>, 3> layers;  // land, wall, ceiling
    CpvmVec boundsMinimum, boundsMaximum;
};

// The file's bytes, fields in file order exactly as the record holds them (nothing checked,
// so that tests can write broken files too).
std::string writeCpvm(const CpvmFile& file);

}  // namespace tools::writers
