// The sphere centres that hit tests read, as the engines convert them (× 1024, rounded), agree
// bit for bit on every machine running this build: a fixed constant for 1,000 animated frames.
// The benchmark checks the same constant in the release build. The poses themselves are pinned
// too: every bit of every node's rotation, local and world matrix over whole loops, so that a
// change meant to make the interpolation cheaper cannot move a single result.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/model3d/instance_fixture.h"

namespace tessera::test {
namespace {

class DeterminismTest : public InstanceTest {
protected:
    // FNV-1a over the bits of the node's key rotation, local matrix and world matrix.
    static uint64_t mixNode(uint64_t hash, const L3DAnimState& node) {
        const LQuat& q = node.key.rotation;
        const float rotation[4] = {q.x, q.y, q.z, q.w};
        const auto mixFloats = [&](const float* values, int count) {
            for (int i = 0; i < count; ++i) {
                uint32_t bits;
                std::memcpy(&bits, &values[i], sizeof bits);
                for (int b = 0; b < 4; ++b) {
                    hash ^= (bits >> (8 * b)) & 0xFF;
                    hash *= 1099511628211ull;
                }
            }
        };
        mixFloats(rotation, 4);
        mixFloats(&node.key.local.m[0][0], 16);
        mixFloats(&node.world.m[0][0], 16);
        return hash;
    }

    // The pose hash of `frames` frames of the model playing `anim`, chained over every node of
    // every part.
    uint64_t poseHash(const tools::writers::ModelFile& model, const char* anim, uint32_t frames) {
        play(model, anim);
        uint64_t hash = 14695981039346656037ull;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            forward();
            for (auto it = instance_->parts._GetFirstNode(); it != instance_->parts._GetEndNode();
                 it = it.Next()) {
                L3DPartInstance& p = *it.GetRef();
                hash = mixNode(hash, p.root);
                p.forEachBone([&](L3DBoneInstance& b) { hash = mixNode(hash, b.node); });
            }
        }
        return hash;
    }
};

TEST_F(DeterminismTest, SphereCentresOfAThousandFramesHashToTheConstant) {
    EXPECT_EQ(dancerSphereHash(1000), kDancerSphereHash1000)
        << "hash 0x" << std::hex << dancerSphereHash(1000);
}

// The dancer loops from frame 10 to 40 and the chain every 60 frames: both runs cover every
// segment, curved and linear, several times over and past the loop.
TEST_F(DeterminismTest, PoseBitsOfWholeLoopsHashToTheirConstants) {
    struct Case {
        const char* name;
        tools::writers::ModelFile model;
        const char* anim;
        uint32_t frames;
        uint64_t hash;
    };
    const Case cases[] = {
        {"dancer", dancerModel(), "dance", 200, 0x19db44475da1d176ull},
        {"chain", chainModel(30), "loop", 150, 0x7e6a7dd61934196cull},
    };
    for (const Case& c : cases) {
        const uint64_t hash = poseHash(c.model, c.anim, c.frames);
        EXPECT_EQ(hash, c.hash) << c.name << " hash 0x" << std::hex << hash;
    }
}

}  // namespace
}  // namespace tessera::test
