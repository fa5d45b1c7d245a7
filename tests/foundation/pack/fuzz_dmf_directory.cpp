// Fuzz target: "DMF " directories from arbitrary bytes, opened with and without the throw
// flag, then every member looked up and read. A member that runs past the archive's end may
// only fail with the fatal LExceptGame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/DExceptFile.h"
#include "foundation/pack/DMFile.h"
#include "render3d/diagnostics/diagnostics.h"
#include "tests/foundation/support/memory_stream.h"

using namespace mirel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    l3dDiagMode = 0;  // no message boxes, nothing kept
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool throwFlag : {false, true}) {
        DFile file;
        tessera::test::attachMemory(file, bytes);
        file.SetThrow(throwFlag);
        DMFile archive;
        try {
            if (!archive.Open(file)) continue;
        } catch (const DExceptFile&) {
            continue;
        }
        for (auto it = archive.Entries()._GetFirstNode(); !(it == archive.Entries()._GetEndNode());
             it = it.Next()) {
            DMFile::DMFileINFO* entry = it.GetRef().Get();
            if (archive.Find(entry->name) == nullptr) __builtin_trap();
            DFile member;
            try {
                if (!archive.OpenEntry(member, entry)) __builtin_trap();
            } catch (const LExceptGame&) {
                if (!entry->pastEnd) __builtin_trap();
                continue;
            }
            member.SetThrow(false);
            char buffer[64];
            while (member.Read(buffer, sizeof buffer) > 0) {
            }
        }
    }
    return 0;
}
