// Effect data files: every kind's parameter layout at both versions, the reference checks and
// their texts, the computed root flag, the sort by time and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "foundation/pack/pack_registry.h"
#include "tests/effects/effect_fixture.h"

namespace tessera::test {
namespace {

using tools::writers::EffectData;
using tools::writers::EffectEvent;
using tools::writers::effectFloatWord;

// The same degrees-to-radians factor: the loader's converted angles are compared against written
// degrees times this.
constexpr float kRadian = 0.017453292f;

// The words each kind keeps, as the layout table gives them (the turn and the angular velocity
// keep a quaternion, checked apart).
std::set<int> storedWords(uint32_t kind, uint32_t version) {
    // Turn and angular velocity fall under the four-word case here, but the test checks them
    // through their quaternion before calling this.
    switch (kind) {
    case L3DEffectEventEnd:
    case L3DEffectEventImageStop:
    case L3DEffectEventColourStop:
    case L3DEffectEventPositionStop:
    case L3DEffectEventScaleStop:
    case L3DEffectEventRotationStop:
        return {};
    case L3DEffectEventSpawn:
        return {0};
    case L3DEffectEventJump:
    case L3DEffectEventSound:
    case L3DEffectEventScaleUniformRandom:
    case L3DEffectEventScaleUniformVelocityRandom:
        return {0, 1};
    case L3DEffectEventImage:
    case L3DEffectEventPosition:
    case L3DEffectEventPositionVelocity:
    case L3DEffectEventScale:
    case L3DEffectEventScaleVelocity:
    case L3DEffectEventScaleUniformRandomEvery:
    case L3DEffectEventPositionAlong:
    case L3DEffectEventVelocityAlong:
        return {0, 1, 2};
    case L3DEffectEventImageRandom:
    case L3DEffectEventColour:
    case L3DEffectEventColourVelocity:
    case L3DEffectEventTurn:
    case L3DEffectEventAngularVelocity:
    case L3DEffectEventScaleXYRandom:
    case L3DEffectEventScaleXYVelocityRandom:
        return {0, 1, 2, 3};
    case L3DEffectEventImageSequence:
    case L3DEffectEventImageRandomEvery:
    case L3DEffectEventScaleXYRandomEvery:
        return {0, 1, 2, 3, 4};
    case L3DEffectEventPositionRandom:
    case L3DEffectEventScaleRandom:
    case L3DEffectEventPositionVelocityRandom:
    case L3DEffectEventScaleVelocityRandom:
    case L3DEffectEventPositionAlongRandom:
    case L3DEffectEventVelocityAlongRandom:
        return {0, 1, 2, 3, 4, 5};
    case L3DEffectEventPositionRandomEvery:
    case L3DEffectEventScaleRandomEvery:
    case L3DEffectEventStepAlongRandomEvery:
        return {0, 1, 2, 3, 4, 5, 6};
    case L3DEffectEventColourRandom:
    case L3DEffectEventColourVelocityRandom:
    case L3DEffectEventTurnRandom:
    case L3DEffectEventAngularVelocityRandom:
        return {0, 1, 2, 3, 4, 5, 6, 7};
    case L3DEffectEventColourRandomEvery:
    case L3DEffectEventTurnRandomEvery:
        return {0, 1, 2, 3, 4, 5, 6, 7, 8};
    case L3DEffectEventTrail:
        // Version 6 keeps a third trail word. At version 5 the test expects word 2 to load as
        // float 0.
        return version >= 6 ? std::set<int>{0, 1, 2} : std::set<int>{0, 1};
    default:
        return {};
    }
}

// One event of the kind with a distinct word everywhere; references of the image kinds valid for
// two image definitions and one model; angles in degrees where the kind converts them.
EffectEvent everyWordEvent(uint32_t kind) {
    EffectEvent event;
    // Time equals kind, so after the sort by time events[kind] is the event of that kind.
    event.time = static_cast<int32_t>(kind);
    event.kind = kind;
    // Every word is distinct across kinds and never 0. For example, kind 3 word 2 is 0x303, so any
    // word the loader drops or clears shows up as 0.
    for (uint32_t w = 0; w < 9; ++w) event.words[w] = kind * 0x100 + w + 1;
    switch (kind) {
    case L3DEffectEventImage:
        // Image 1 is within two definitions, and model -7 is the lowest model reference the model
        // test accepts.
        event.words[0] = 1;
        event.words[1] = static_cast<uint32_t>(-7);
        break;
    case L3DEffectEventImageSequence:
    case L3DEffectEventImageRandomEvery:
        // Images 0 to 1 with model 0 stay valid for a definition with two images and one model.
        event.words[0] = 0;
        event.words[1] = 1;
        event.words[3] = 0;
        break;
    case L3DEffectEventImageRandom:
        event.words[0] = 1;
        event.words[1] = 0;
        event.words[2] = static_cast<uint32_t>(-1);
        break;
    case L3DEffectEventTurn:
    case L3DEffectEventAngularVelocity:
        // Axis (1, 2, 2) has length 3, so after normalizing it becomes (1, 2, 2)/3, turned by 90°.
        event.words = {effectFloatWord(1.0f), effectFloatWord(2.0f), effectFloatWord(2.0f),
                       effectFloatWord(90.0f)};
        break;
    case L3DEffectEventTurnRandomEvery:
    case L3DEffectEventTurnRandom:
    case L3DEffectEventAngularVelocityRandom:
        // Angles 180 and -45 are written in degrees. The loader converts words 6 and 7 to radians.
        event.words[6] = effectFloatWord(180.0f);
        event.words[7] = effectFloatWord(-45.0f);
        break;
    default:
        break;
    }
    return event;
}

class EffectDataFile : public EffectTest {};

TEST_F(EffectDataFile, EveryKindKeepsItsWordsAtBothVersions) {
    // The image and model references of everyWordEvent must resolve against this definition, so
    // the device and prop are set first.
    useDevice();
    setProp(smallDefinition(2, 1));
    for (uint32_t version : {5u, 6u}) {
        SCOPED_TRACE(version);
        std::vector<EffectEvent> events;
        for (uint32_t kind = 0; kind < L3DEffectEventKindCount; ++kind)
            events.push_back(everyWordEvent(kind));
        // Each version loads under its own name.
        const L3D_EFFECT_DATA* data =
            loadData(oneRoot(events, version), "effect/v" + std::to_string(version));
        ASSERT_EQ(data->rootCount, 1u);
        const L3D_EFFECT_PART& part = data->roots[0].rootPart;
        // 45 events, one per kind, all in the root part.
        ASSERT_EQ(part.eventCount, 45u);
        for (uint32_t kind = 0; kind < L3DEffectEventKindCount; ++kind) {
            SCOPED_TRACE(kind);
            const L3D_EFFECT_EVENT& loaded = part.events[kind];
            const EffectEvent written = everyWordEvent(kind);
            EXPECT_EQ(loaded.kind, kind);
            EXPECT_EQ(loaded.time, static_cast<int32_t>(kind));
            if (kind == L3DEffectEventTurn || kind == L3DEffectEventAngularVelocity) {
                // Axis (1, 2, 2) / 3 turned by 90 degrees.
                const float s = std::sin(90.0f * kRadian / 2.0f);
                EXPECT_NEAR(loaded.f(0), s / 3.0f, 1e-6f);
                EXPECT_NEAR(loaded.f(1), 2.0f * s / 3.0f, 1e-6f);
                EXPECT_NEAR(loaded.f(2), 2.0f * s / 3.0f, 1e-6f);
                EXPECT_NEAR(loaded.f(3), std::cos(90.0f * kRadian / 2.0f), 1e-6f);
                // Only the quaternion's four words survive. The other five words load as 0 even
                // though they were written non-zero.
                for (int w = 4; w < 9; ++w) EXPECT_EQ(loaded.p[w], 0u) << "P" << w;
                continue;
            }
            const std::set<int> stored = storedWords(kind, version);
            for (int w = 0; w < 9; ++w) {
                // Words outside the kind's layout load as 0.
                uint32_t expected = stored.count(w) ? written.words[w] : 0;
                if ((kind == L3DEffectEventTurnRandomEvery || kind == L3DEffectEventTurnRandom ||
                     kind == L3DEffectEventAngularVelocityRandom) &&
                    (w == 6 || w == 7))
                    expected = effectFloatWord(std::bit_cast<float>(written.words[w]) * kRadian);
                if (kind == L3DEffectEventTrail && version == 5 && w == 2)
                    expected = effectFloatWord(0.0f);
                EXPECT_EQ(loaded.p[w], expected) << "P" << w;
            }
        }
    }
}

TEST_F(EffectDataFile, ATinyAxisBecomesNoTurn) {
    EffectEvent turn;
    turn.kind = L3DEffectEventTurn;
    // With components of ±1e-7 the axis is too short to normalize, so the loader stores the
    // identity (0, 0, 0, 1).
    turn.words = {effectFloatWord(1e-7f), effectFloatWord(-1e-7f), 0, effectFloatWord(90.0f)};
    const L3D_EFFECT_DATA* data = loadData(oneRoot({turn}));
    const L3D_EFFECT_EVENT& event = data->roots[0].rootPart.events[0];
    EXPECT_EQ(event.f(0), 0.0f);
    EXPECT_EQ(event.f(1), 0.0f);
    EXPECT_EQ(event.f(2), 0.0f);
    EXPECT_EQ(event.f(3), 1.0f);
}

TEST_F(EffectDataFile, EventsAreSortedByTimeAsSignedFrames) {
    std::vector<EffectEvent> events;
    // The times are unsorted and include -3. A signed comparison puts -3 first, where an unsigned
    // one would put it last.
    for (int32_t time : {5, -3, 0, 12, 1}) {
        EffectEvent event;
        event.kind = L3DEffectEventImageStop;
        event.time = time;
        events.push_back(event);
    }
    const L3D_EFFECT_DATA* data = loadData(oneRoot(events));
    const L3D_EFFECT_PART& part = data->roots[0].rootPart;
    std::vector<int32_t> times;
    for (uint32_t i = 0; i < part.eventCount; ++i) times.push_back(part.events[i].time);
    EXPECT_EQ(times, (std::vector<int32_t>{-3, 0, 1, 5, 12}));
}

TEST_F(EffectDataFile, RootFlagsGainTheKeyBitFromFollowStopOrAStoppablePart) {
    struct Case {
        uint32_t rootFlags;
        std::vector<uint32_t> partFlags;
        uint32_t managerFlags;
        bool keyed;
    };
    // From these cases: root flags 1 or 2 set the key bit and 4 does not. A part with flag 2 sets
    // it and parts with flags 1 or 4 do not. Under manager flag 1 a part with 2|4 is skipped and
    // no longer counts.
    const Case cases[] = {
        {0, {}, 0, false},     {0x10000, {}, 0, false},  // never taken from the file
        {1, {}, 0, true},      {2, {}, 0, true},        {4, {1, 4}, 0, false}, {0, {0, 2}, 0, true},
        {0, {2 | 4}, 0, true}, {0, {2 | 4}, 1, false},  // a skipped part does not count
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Set before each load, because the key bit is computed while loading.
        manager_.flags = c.managerFlags;
        EffectData data = oneRoot({});
        data.roots[0].flags = c.rootFlags;
        data.roots[0].rootPart.flags = 2;  // read, then cleared: never counts
        for (uint32_t flags : c.partFlags) data.roots[0].parts.push_back({flags, {}});
        // A distinct name per case.
        const L3D_EFFECT_DATA* loaded = loadData(data, "effect/flags" + std::to_string(n++));
        const L3D_EFFECT_ROOT& root = loaded->roots[0];
        EXPECT_EQ(root.rootPart.flags, 0u);
        // The low 16 bits come from the file. The key bit 0x10000 written into the file is
        // dropped, as the second case shows.
        EXPECT_EQ(root.flags & 0xFFFF, c.rootFlags & 0xFFFF);
        EXPECT_EQ((root.flags & 0x10000) != 0, c.keyed);
        ASSERT_EQ(root.partCount, c.partFlags.size());
    }
}

TEST_F(EffectDataFile, ReferenceChecksNameTheRootPartAndEvent) {
    struct Case {
        uint32_t kind;
        std::vector<std::pair<int, int32_t>> words;  // word, value
        bool inPart;
        const char* text;  // empty: loads
    };
    // No definition: no image definitions and no models.
    const Case cases[] = {
        {L3DEffectEventImage,
         {{0, 0}, {1, -7}},
         false,
         "[L3DEffectManager::_CheckImage] root0の2個目のeventにおいて使用イメージが異常(0/0)"},
        {L3DEffectEventImageSequence,
         {{0, -1}},
         true,
         "[L3DEffectManager::_CheckImage] "
         "root0/part1の2個目のeventにおいて使用イメージが異常(-1/0)"},
        {L3DEffectEventColour, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A stop event at time 0 puts the checked event, at time 1, second in sorted order. Its
        // position is what the expected text numbers.
        EffectEvent first;
        first.kind = L3DEffectEventImageStop;
        EffectEvent checked;
        checked.time = 1;
        checked.kind = c.kind;
        for (auto [word, value] : c.words) checked.words[word] = static_cast<uint32_t>(value);
        EffectData data = oneRoot({});
        if (c.inPart) {
            // An empty part 0 comes first, so the checked event lies in part 1.
            data.roots[0].parts.push_back({0, {}});
            data.roots[0].parts.push_back({0, {first, checked}});
        } else {
            data.roots[0].rootPart.events = {first, checked};
        }
        const std::string name = "effect/check" + std::to_string(c.kind);
        // An empty expected text means the data must load.
        if (*c.text)
            expectFatal([&] { loadData(data, name); }, c.text);
        else
            EXPECT_EQ(loadData(data, name)->rootCount, 1u);
    }
}

TEST_F(EffectDataFile, ModelReferencesReachTheBuiltInShapesOnly) {
    useDevice();
    setProp(smallDefinition(1, 0));
    struct Case {
        uint32_t kind;
        int modelWord;
        int32_t model;
        bool loads;
    };
    // Image kinds accept model -7 and refuse -8. The model word's position differs by kind: word 1
    // for the image, word 3 for the sequence and random-every kinds, and word 2 for the random
    // image.
    const Case cases[] = {
        {L3DEffectEventImage, 1, -7, true},         {L3DEffectEventImage, 1, -8, false},
        {L3DEffectEventImageSequence, 3, -1, true}, {L3DEffectEventImageRandomEvery, 3, 0, false},
        {L3DEffectEventImageRandom, 2, -8, false},  {L3DEffectEventImageRandom, 2, -7, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        EffectEvent event;
        event.kind = c.kind;
        event.words[c.modelWord] = static_cast<uint32_t>(c.model);
        const std::string name = "effect/model" + std::to_string(n++);
        if (c.loads) {
            EXPECT_EQ(loadData(oneRoot({event}), name)->rootCount, 1u);
            continue;
        }
        expectFatal([&] { loadData(oneRoot({event}), name); },
                    "[L3DEffectManager::_CheckModel] root0の1個目のeventにおいて使用モデルが異常(" +
                        std::to_string(c.model) + ")");
        // Besides the fatal text, the log gains a second line carrying the file's full path.
        EXPECT_NE(
            log_.text().find(mirel::Sjis("[L3DEffectManager::_CheckModel] エフェクトファイル \"" +
                                         dir_.path() + "/" + name + "\" 内でエラー発生")),
            std::string::npos);
    }
}

TEST_F(EffectDataFile, AnImageReferenceEqualToTheCountFails) {
    useDevice();
    setProp(smallDefinition(2, 0));
    EffectEvent event;
    event.kind = L3DEffectEventImageRandom;
    // Image reference 2 with two definitions fails: the check rejects a value equal to the count.
    event.words = {1, 2, static_cast<uint32_t>(-1)};
    EffectData data = oneRoot({});
    data.roots.resize(2);
    // Roots 0 and 1 and parts 0 to 2 are present, so the text names root1/part2.
    data.roots[1].parts.resize(3);
    data.roots[1].parts[2].events = {event};
    expectFatal(
        [&] { loadData(data); },
        "[L3DEffectManager::_CheckImage] root1/part2の1個目のeventにおいて使用イメージが異常(2/2)");
}

TEST_F(EffectDataFile, AMissingFileGivesARecordWithoutRootsAndALogLine) {
    // The threshold is changed only around this load and set back to 2 afterwards.
    l3dLogThreshold = 3;
    L3D_EFFECT_DATA* data = manager_.LoadData(nnid("gone"), pack_, "effect/gone");
    l3dLogThreshold = 2;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->rootCount, 0u);
    // Even a missing file produces a record, and it heads the data list.
    EXPECT_EQ(manager_.GetFirstData(), data);
    EXPECT_NE(log_.text().find("[L3DEffectManager::_LoadData] \"" + dir_.path() +
                               "/effect/gone\" isn't exist\n"),
              std::string::npos);
}

TEST_F(EffectDataFile, LookUpFindsRecordsByResourceName) {
    EXPECT_EQ(manager_.GetFirstData(), nullptr);
    L3D_RENDERER_NNID* first = nnid("first");
    L3D_EFFECT_DATA* a = manager_.LoadData(first, pack_, "effect/a");
    L3D_EFFECT_DATA* b = loadData(oneRoot({}), "effect/b");
    EXPECT_EQ(manager_.GetFirstData(), a);
    // Lookup is by resource name. An unknown name gives null.
    EXPECT_EQ(manager_.FindData(first), a);
    EXPECT_EQ(manager_.FindData(b->nnid), b);
    EXPECT_EQ(manager_.FindData(nnid("other")), nullptr);
    EXPECT_STREQ(b->name, "effect/b");
    EXPECT_EQ(b->pack, pack_);
}

TEST_F(EffectDataFile, RefusalsHaveTheirTexts) {
    const std::string path = dir_.path() + "/effect/bad";
    struct Case {
        const char* what;
        EffectData data;
        std::string text;
    };
    EffectData badMagic = oneRoot({});
    // Magic changed. Versions 7 and 4 fall on either side of the 5 and 6 that the layout test
    // loads.
    badMagic.magic = 0x54444646;
    EffectData newer = oneRoot({}, 7);
    EffectData older = oneRoot({}, 4);
    EffectEvent unknown;
    // The kind equal to the count is the first one past the layout table.
    unknown.kind = L3DEffectEventKindCount;
    const Case cases[] = {
        {"magic", badMagic,
         "[L3DEffectManager::_LoadData] エフェクトファイル \"" + path + ".dat\" のヘッダが異常"},
        {"newer", newer,
         "[L3DEffectManager::_LoadData] エフェクトファイル \"" + path +
             ".dat\" のバージョンが異常"},
        {"older", older,
         "[L3DEffectManager::_LoadData] エフェクトファイル \"" + path +
             ".dat\" のバージョンが古すぎる"},
        {"a kind past the table", oneRoot({unknown}),
         "[L3DEffectManager::_LoadDataPart] 不明な種類45"},
    };
    // Each load uses a new name, since reusing a name is itself refused, as shown below.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("effect/bad.dat", tools::writers::effectDataFile(c.data));
        expectFatal(
            [&] { manager_.LoadData(nnid("bad" + std::to_string(n++)), pack_, "effect/bad"); },
            c.text);
    }
    EXPECT_NE(
        log_.text().find(mirel::Sjis("[L3DEffectManager::_LoadDataPart] エフェクトファイル \"" +
                                     path + "\" 内でエラー発生")),
        std::string::npos);
    // A null name is refused before any file is read.
    expectFatal([&] { manager_.LoadData(nullptr, pack_, "effect/bad"); },
                "[L3DEffectManager::LoadData] 無効なNNID(0)");
    L3D_RENDERER_NNID* twice = nnid("twice");
    // Even a load of a missing file registers the name, so a second load under it fails whatever
    // path it names.
    manager_.LoadData(twice, pack_, "effect/none");
    expectFatal([&] { manager_.LoadData(twice, pack_, "effect/again"); },
                "[L3DEffectManager::LoadData] すでに \"effect/again\" は読み込まれている");
}

TEST_F(EffectDataFile, CountsPastTheFileAreShortReads) {
    // A root count, a part count and an event count of 2^32 - 1, each in a file that ends
    // right after it.
    const std::string path = dir_.path() + "/effect/huge.dat";
    EffectData base = oneRoot({});
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        std::string bytes = tools::writers::effectDataFile(base);
        // Offsets of root count, root part's event count, part count in that file.
        const size_t offsets[] = {8, 20, 24};
        const size_t at = offsets[field];
        // The file is cut right after the rewritten four bytes, so the huge count has nothing
        // behind it.
        bytes.resize(at + 4);
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(0xFF ^ ((at + i) & 0xFF));
        writeFile("effect/huge.dat", bytes);
        // All three fields end in the same read-failure text.
        expectFatal(
            [&] { manager_.LoadData(nnid("huge" + std::to_string(field)), pack_, "effect/huge"); },
            "ファイル \"" + path + "\" を読み込めませんでした。");
    }
}

}  // namespace
}  // namespace tessera::test
