// Playing effects: key registration, the dense key table, stopping by key and all at once,
// the instance pool, the world matrix and the warnings of Play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render3d/maths/LQuat.h"
#include "tests/effects/effect_fixture.h"

namespace tessera::test {
namespace {

using tools::writers::EffectData;
using tools::writers::EffectEvent;

// Passed as the position of every play. The world matrix takes it up, but instance->position holds
// the target's position, or the origin when there is no target (see the last check of
// PlaySetsPlacementAndWorldMatrix).
constexpr float kPosition[3] = {1.0f, 2.0f, 3.0f};
constexpr float kNoTurn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kUnit[3] = {1.0f, 1.0f, 1.0f};
// A value-initialised name reference, so plays made through the helper carry no user name.
const L3D_NAMEREF kNoUser{};

// A world block: position at floats 0 to 2, rotation at 9 to 12.
struct Block {
    // Only the first 13 of the 19 floats are given and the rest are zero. The position is (4, 5,
    // 6). The rotation (0, 0.6, 0, 0.8) is a unit quaternion, since 0.36 + 0.64 = 1, and the tests
    // check the instance against these values when it is placed at the target.
    float f[19] = {4.0f, 5.0f, 6.0f, 0, 0, 0, 0, 0, 0, 0.0f, 0.6f, 0.0f, 0.8f};
};

// The helpers build data with the writers, play with fixed placement arguments, and walk the
// manager's active and per-key lists so the tests can compare them with vectors.
class EffectManager : public EffectTest {
protected:
    // Roots by flags; every root has one part of the given part flags.
    const L3D_EFFECT_DATA* load(std::vector<uint32_t> rootFlags, uint32_t partFlags = 0) {
        // Each root gets the given flags and exactly one part with partFlags and no events. Root
        // indices follow the order of rootFlags.
        EffectData data;
        for (uint32_t flags : rootFlags) {
            tools::writers::EffectRoot root;
            root.flags = flags;
            root.parts.push_back({partFlags, {}});
            data.roots.push_back(root);
        }
        // loads_ numbers the resource name, so several loads in one test each get their own name.
        return loadData(data, "effect/data" + std::to_string(loads_++));
    }
    void play(const L3D_EFFECT_DATA* data, uint32_t index, const void* key,
              const float* attach = nullptr, const float* trailA = nullptr,
              const float* trailB = nullptr) {
        // Start delay 0 and an endless lifetime, with kPosition, no turn and unit scale. Only the
        // data, index, key and the three optional pointers vary.
        manager_.Play(data, index, 0, L3DEffectEndless, kPosition, kNoTurn, kUnit, kNoUser, key,
                      attach, trailA, trailB);
    }
    std::vector<L3D_EFFECT_WORKROOT*> activeList() const {
        std::vector<L3D_EFFECT_WORKROOT*> out;
        // The list runs from manager_.active through next. The newest play is at the head, which
        // is why the instance-bound test takes back() as the oldest.
        for (L3D_EFFECT_WORKROOT* i = manager_.active; i; i = i->next) out.push_back(i);
        return out;
    }
    std::vector<L3D_EFFECT_WORKROOT*> keyList(uint32_t entry) const {
        std::vector<L3D_EFFECT_WORKROOT*> out;
        // Only entries below keyCount are meaningful. The chain links every instance registered
        // under that entry through nextKeyed.
        for (L3D_EFFECT_WORKROOT* i = manager_.keys[static_cast<int32_t>(entry)].first; i;
             i = i->nextKeyed)
            out.push_back(i);
        return out;
    }

    int loads_ = 0;
    // Only the addresses of these ints serve as keys. Three distinct members give three distinct
    // keys.
    int keyA_ = 0, keyB_ = 0, keyC_ = 0;
};

TEST_F(EffectManager, OnlyAKeyWithSomethingToClearRegisters) {
    // Root 0 has no flags. Root 1 has flag 0x1, which the "followed target" case shows makes it
    // follow its target. Root 2 has flag 0x2, which registers the key with nothing else given.
    const L3D_EFFECT_DATA* data = load({0, 0x1, 0x2});
    Block block;
    const float point[3] = {};
    struct Case {
        const char* what;
        uint32_t root;
        const void* key;
        const float* attach;
        const float* trailA;
        const float* trailB;
        bool registers;
    };
    // A key registers only when something could later be cleared through it: a target that root 1
    // follows, either trail point, or root 2. Without a key nothing registers, even with a target
    // and both trail points.
    const Case cases[] = {
        {"no key", 1, nullptr, block.f, point, point, false},
        {"key alone", 0, &keyA_, nullptr, nullptr, nullptr, false},
        {"target not followed", 0, &keyA_, block.f, nullptr, nullptr, false},
        {"followed target", 1, &keyA_, block.f, nullptr, nullptr, true},
        {"trail point A", 0, &keyA_, nullptr, point, nullptr, true},
        {"trail point B", 0, &keyA_, nullptr, nullptr, point, true},
        {"root that stops", 2, &keyA_, nullptr, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(data, c.root, c.key, c.attach, c.trailA, c.trailB);
        // Play puts the new instance at the head of the active list.
        L3D_EFFECT_WORKROOT* instance = manager_.active;
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->keyIndex != L3DEffectNoKey, c.registers);
        // The count can only be 0 or 1 here, because StopAll at the end of each case empties the
        // key table.
        EXPECT_EQ(manager_.keyCount, c.registers ? 1u : 0u);
        if (c.attach) {
            // Taken from block.f[1], not from kPosition's y of 2.
            EXPECT_EQ(instance->position[1], 5.0f);  // placed at the target
        }
        if (!c.key) {
            // Nothing could clear them later: none kept.
            EXPECT_EQ(instance->attach, nullptr);
            EXPECT_EQ(instance->trailA, nullptr);
            EXPECT_EQ(instance->trailB, nullptr);
        }
        // Each case must start with no instances and no keys, or the keyCount check above would
        // add up across cases.
        manager_.StopAll();
        EXPECT_EQ(manager_.keyCount, 0u);
    }
}

TEST_F(EffectManager, PlaySetsPlacementAndWorldMatrix) {
    const L3D_EFFECT_DATA* data = load({0x1});
    Block block;
    // (0, 0, sin 45°, cos 45°) is the quaternion of a 90° turn about z.
    const float rotation[4] = {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};  // 90 deg about z
    const float scale[3] = {2.0f, 3.0f, 4.0f};
    const L3D_NAMEREF user{"pair", 4};
    // Start delay 5 and lifetime 100, which the instance keeps as startDelay and lifetime. The
    // target block sets position and rotation, while Play's own position, rotation and scale go
    // into the matrices.
    manager_.Play(data, 0, 5, 100, kPosition, rotation, scale, user, &keyA_, block.f, nullptr,
                  nullptr);
    const L3D_EFFECT_WORKROOT& instance = *manager_.active;
    EXPECT_EQ(instance.attach, block.f);
    // The position is (4, 5, 6) and the rotation (0, 0.6, 0, 0.8), both from the block, not from
    // kPosition or the 90° rotation.
    EXPECT_EQ(instance.position[0], 4.0f);
    EXPECT_EQ(instance.position[2], 6.0f);
    EXPECT_EQ(instance.rotation[1], 0.6f);
    EXPECT_EQ(instance.rotation[3], 0.8f);
    EXPECT_EQ(instance.startDelay, 5u);
    EXPECT_EQ(instance.lifetime, 100u);
    EXPECT_EQ(instance.user.text, user.text);
    EXPECT_EQ(instance.user.length, 4u);
    EXPECT_EQ(instance.holdFlags, 0u);
    EXPECT_EQ(instance.rootPart.instance, &instance);
    // The root part starts before its first step: frame -1 and no image.
    EXPECT_EQ(instance.rootPart.frame, -1);
    EXPECT_EQ(instance.rootPart.image, -1);
    // Row vectors: x scaled by 2, turned onto y, moved by the position.
    const float x[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float out[4] = {};
    // This multiplies a row vector by the world matrix, out[c] = sum over r of x[r] * m[r][c].
    // Worked: (1,0,0) scaled by 2 gives (2,0,0), turned 90° about z gives (0,2,0), and moved by
    // kPosition (1,2,3) gives (1,4,3).
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c] += x[r] * instance.world.m[r][c];
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 4.0f, 1e-6f);
    EXPECT_NEAR(out[2], 3.0f, 1e-6f);
    // The scale matrix is kept separately, as diag(2, 3, 4, 1).
    EXPECT_EQ(instance.scale.m[0][0], 2.0f);
    EXPECT_EQ(instance.scale.m[2][2], 4.0f);
    EXPECT_EQ(instance.scale.m[3][3], 1.0f);

    // Without a target: the origin and no turn.
    play(data, 0, &keyA_);
    // Root 0 follows targets, but with none given the instance sits at the origin with the
    // identity rotation (w = 1).
    EXPECT_EQ(manager_.active->position[0], 0.0f);
    EXPECT_EQ(manager_.active->rotation[3], 1.0f);
}

TEST_F(EffectManager, StopByKeyKeepsAnEntryWhoseInstancesSurvive) {
    // The data's one part has flag 0x2, so it stops by key. The zeroed definition `keep` below has
    // no flags and survives.
    const L3D_EFFECT_DATA* data = load({0x1}, 0x2);
    Block block;
    play(data, 0, &keyA_, block.f);
    L3D_EFFECT_WORKROOT* instance = manager_.active;
    // Two child parts, one that stops by key and one that does not.
    L3D_EFFECT_PART keep{};
    L3D_EFFECT_WORKPART* kept = manager_._AllocPart(instance, &keep, 0);
    L3D_EFFECT_WORKPART* stopped = manager_._AllocPart(instance, &data->roots[0].parts[0], 0);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(stopped, nullptr);
    // The entry stays because one instance registered under it survives. Stopping by key also
    // drops the target, unlinks the stopped part from the instance's children and clears that
    // part's instance pointer, but leaves the root part.
    manager_.StopByKey(&keyA_);
    EXPECT_EQ(activeList(), std::vector<L3D_EFFECT_WORKROOT*>{instance});
    EXPECT_EQ(manager_.keyCount, 1u);
    EXPECT_EQ(keyList(0), std::vector<L3D_EFFECT_WORKROOT*>{instance});
    EXPECT_EQ(instance->attach, nullptr);
    EXPECT_EQ(instance->children, kept);
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(stopped->instance, nullptr);
    EXPECT_EQ(instance->rootPart.instance, instance);
    // An unregistered key changes nothing.
    manager_.StopByKey(&keyB_);  // unknown: nothing
    EXPECT_EQ(manager_.keyCount, 1u);
}

TEST_F(EffectManager, EmptyingAMiddleEntryMovesTheLastOneWhichStillStops) {
    const L3D_EFFECT_DATA* data = load({0x2});
    // Keys A, B, C, C fill entries 0, 1 and 2, and both C plays share entry 2, so keyCount is 3.
    play(data, 0, &keyA_);
    play(data, 0, &keyB_);
    play(data, 0, &keyC_);
    play(data, 0, &keyC_);
    ASSERT_EQ(manager_.keyCount, 3u);
    // Emptying entry 1 moves the last entry, C, into slot 1 and rewrites keyIndex to 1 in both of
    // its instances. Stopping C afterwards must find it there.
    manager_.StopByKey(&keyB_);
    ASSERT_EQ(manager_.keyCount, 2u);
    EXPECT_EQ(manager_.keys[1].key, &keyC_);
    for (L3D_EFFECT_WORKROOT* moved : keyList(1)) EXPECT_EQ(moved->keyIndex, 1u);
    EXPECT_EQ(keyList(1).size(), 2u);
    manager_.StopByKey(&keyC_);
    EXPECT_EQ(manager_.keyCount, 1u);
    ASSERT_EQ(activeList().size(), 1u);
    EXPECT_EQ(manager_.active->keyIndex, 0u);
    EXPECT_EQ(manager_.keys[0].key, &keyA_);
}

TEST_F(EffectManager, TheInstancePoolGrowsByBlocksAndReusesLastFreedFirst) {
    const L3D_EFFECT_DATA* data = load({0});
    // One block holds 128 instances, so the 129th play adds a second block.
    for (int i = 0; i < 128; ++i) play(data, 0, nullptr);
    EXPECT_EQ(manager_.instances.blockCount(), 1u);
    play(data, 0, nullptr);
    EXPECT_EQ(manager_.instances.blockCount(), 2u);
    EXPECT_EQ(activeList().size(), 129u);
    L3D_EFFECT_WORKROOT* first = activeList()[10];
    L3D_EFFECT_WORKROOT* second = activeList()[20];
    // Freed in the order 10th, then 20th. The next two plays must reuse them in reverse order,
    // with the last freed first.
    manager_._FreeRoot(first);
    manager_._FreeRoot(second);
    play(data, 0, nullptr);
    EXPECT_EQ(manager_.active, second);
    play(data, 0, nullptr);
    EXPECT_EQ(manager_.active, first);
    manager_.StopAll();
    EXPECT_EQ(manager_.active, nullptr);
    // Two blocks of 128 are all back in the free pool, giving 256.
    EXPECT_EQ(manager_.instances.freeCount(), 256u);
}

TEST_F(EffectManager, PlaysPastTheInstanceBoundAreSkippedUntilOneEndsAndLoggedOnce) {
    const L3D_EFFECT_DATA* data = load({0});
    const std::string skipped = "8192 effects are playing, the most a manager plays";
    // Filling the manager up to MaxInstances logs nothing. The three plays after it are skipped,
    // and only the first skip logs.
    for (uint32_t i = 0; i < L3DEffectManager::MaxInstances; ++i) play(data, 0, nullptr);
    EXPECT_EQ(occurrences(log_.text(), skipped), 0u);
    for (int i = 0; i < 3; ++i) play(data, 0, nullptr);
    EXPECT_EQ(activeList().size(), L3DEffectManager::MaxInstances);
    EXPECT_EQ(occurrences(log_.text(), skipped), 1u);
    // back() is the oldest because the list is newest first. Freeing it lets exactly one further
    // play through, into the same slot.
    L3D_EFFECT_WORKROOT* oldest = activeList().back();
    manager_._FreeRoot(oldest);
    play(data, 0, nullptr);
    EXPECT_EQ(manager_.active, oldest);
    EXPECT_EQ(activeList().size(), L3DEffectManager::MaxInstances);
    play(data, 0, nullptr);
    // The skip after that is not logged again: the one-time log line stays at one.
    EXPECT_EQ(occurrences(log_.text(), skipped), 1u);
}

TEST_F(EffectManager, PlayWarnsAboutMissingDataAndIndices) {
    // The data loaded as "effect/none" has no roots, so the first message reports index 0 out of
    // 0. Index 2 of the two-root data reports 2 out of 2, and null data gives the third message.
    // None of the three plays creates an instance.
    const L3D_EFFECT_DATA* none = manager_.LoadData(nnid("none"), pack_, "effect/none");
    play(none, 0, &keyA_);
    play(nullptr, 0, &keyA_);
    const L3D_EFFECT_DATA* two = load({0, 0});
    play(two, 2, &keyA_);
    EXPECT_EQ(manager_.active, nullptr);
    const std::string log = log_.text();
    EXPECT_NE(log.find(mirel::Sjis("[L3DEffectManager::Play] 無効なエフェクト番号(0/0)")),
              std::string::npos);
    EXPECT_NE(log.find(mirel::Sjis("[L3DEffectManager::Play] 無効なエフェクト番号(2/2)")),
              std::string::npos);
    EXPECT_NE(log.find(mirel::Sjis("[L3DEffectManager::Play] 無効なエフェクトデータ")),
              std::string::npos);
}

TEST_F(EffectManager, OptionalRootsAndPartsAreSkippedUnderTheManagerFlag) {
    // Root and part both carry flag 0x4, the flag the manager's L3DEffectSkipOptional flag acts
    // on.
    const L3D_EFFECT_DATA* data = load({0x4}, 0x4);
    play(data, 0, nullptr);
    ASSERT_NE(manager_.active, nullptr);
    EXPECT_EQ(manager_._AllocPart(manager_.active, &data->roots[0].parts[0], 0) != nullptr, true);
    manager_.StopAll();
    manager_.flags = L3DEffectSkipOptional;
    // With the manager flag set, the optional root makes no instance at all.
    play(data, 0, nullptr);
    EXPECT_EQ(manager_.active, nullptr);
    // This is taken after the refused play. The play with the flag cleared and the refused part
    // allocation must both leave it unchanged.
    const uint32_t freeParts = manager_.parts.freeCount();
    manager_.flags = 0;
    play(data, 0, nullptr);
    manager_.flags = L3DEffectSkipOptional;
    EXPECT_EQ(manager_._AllocPart(manager_.active, &data->roots[0].parts[0], 0), nullptr);
    EXPECT_EQ(manager_.parts.freeCount(), freeParts);
}

TEST_F(EffectManager, SeGroupListsHoldOneReferencePerGroup) {
    const L3D_EFFECT_DATA* constData = load({0});
    L3D_EFFECT_DATA* data = manager_.FindData(constData->nnid);
    mirel::LSeManager::_GROUPINFO group;
    L3D_SEGROUPLIST list;
    list.count = 3;
    list.groups.Allocate(3);
    list.groups[0] = &group;
    list.groups[1] = nullptr;
    list.groups[2] = &group;
    manager_.SetSeGroupList(data, list);
    // One reference is counted per non-null entry. Both entries point at the same group, giving 2,
    // and the null entry adds none.
    EXPECT_EQ(group.refCount, 2u);
    ASSERT_EQ(data->seGroups.count, 3u);
    // The data holds its own array rather than the caller's.
    EXPECT_NE(data->seGroups.groups.Get(), list.groups.Get());
    EXPECT_EQ(data->seGroups.groups[2], &group);
    // Null data is fatal, and the message names Play, not SetSeGroupList.
    expectFatal([&] { manager_.SetSeGroupList(nullptr, list); },
                "[L3DEffectManager::Play] 無効なエフェクトデータ");
    data->seGroups = {};  // the group is not a sound manager's: nothing to unload
}

TEST_F(EffectManager, ClearDropsDataDefinitionAndInstances) {
    const L3D_EFFECT_DATA* data = load({0x2});
    const L3D_RENDERER_NNID* id = data->nnid;
    play(data, 0, &keyA_);
    // Clear drops the instances, the key table, every loaded data and the definition name
    // together.
    manager_.Clear();
    EXPECT_EQ(manager_.active, nullptr);
    EXPECT_EQ(manager_.keyCount, 0u);
    EXPECT_EQ(manager_.GetFirstData(), nullptr);
    EXPECT_EQ(manager_.name[0], '\0');
    // Loadable again under the same resource name.
    EXPECT_NE(manager_.LoadData(id, pack_, "effect/x"), nullptr);
}

}  // namespace
}  // namespace tessera::test
