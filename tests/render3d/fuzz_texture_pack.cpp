// Fuzz target: texture packs from arbitrary bytes, read for their compressed member and
// uploaded to a software device, and read for their "raw" member and decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/DImage.h"
#include "foundation/imagefile/image_file.h"
#include "render3d/device/texture_pack.h"
#include "render3d/diagnostics/diagnostics.h"
#include "tests/foundation/support/memory_stream.h"
#include "tests/render3d/fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    L3DDevice& device = tessera::test::fuzzDevice();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Each input is read twice, once for the compressed member and once for the raw one. A fresh
    // DFile is attached to the same bytes each round, so the second read does not continue from
    // the first one's stream.
    for (bool compressed : {true, false}) {
        mirel::DFile file;
        tessera::test::attachMemory(file, bytes, "fuzz.dgt");
        mirel::DFile member;
        uint32_t edge = 0;
        bool alpha = false;
        // Rejections raised as LExceptGame are caught below, so the other member is still tried
        // and the input ends normally.
        try {
            // A pack without the wanted member skips to the next round. Otherwise the texture's
            // edge and alpha flag come back from the pack and feed the texture creation.
            if (!l3dGetTextureData(file, member, edge, alpha, compressed)) continue;
            if (compressed) {
                // The texture lives only in this rcptr's scope, so it is released before the next
                // round.
                mirel::rcptr<L3DTexture> texture =
                    device.CreateTextureDXTn("fuzz", member, edge, alpha, true);
            } else {
                mirel::DImage image;
                if (mirel::DimgLoad(member, image)) {
                    mirel::rcptr<L3DTexture> texture =
                        device.CreateTextureFromImage("fuzz", image, alpha, true);
                }
            }
        } catch (const LExceptGame&) {
        }
    }
    return 0;
}
