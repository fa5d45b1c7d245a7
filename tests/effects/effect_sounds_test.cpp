// Sounds of effects: the timeline's sound event plays an effect of the data's sound group with
// the part as owner, and a part that ends stops its own "stop" voices but no other part's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sound/LSeManager.h"
#include "tests/effects/timeline_fixture.h"
#include "tests/sound/sound_probes.h"
#include "tools/writers/se_group_writer.h"

namespace tessera::test {
namespace {

using tools::writers::EffectEvent;

class EffectSounds : public EffectTimeline {
protected:
    void SetUp() override {
        EffectTimeline::SetUp();
        sound_ = std::make_unique<ManualDevice>();
        renderer_.seManager = std::make_unique<mirel::LSeManager>(&sound_->manager, 60.0f);
        renderer_.seManager->_ReserveTypeSettings();
        writeFile("se/boom.wav", countingWave(1, 22050, 2000));
        std::vector<tools::writers::SeGroupSection> sections{{"@prop", {{"count", "2"}}}};
        for (const char* word : {"@se0", "@se1"})
            sections.push_back({word, {{"name", "boom"}, {"count", "1"}, {"flags", "stop"}}});
        writeFile("se/group.prp", tools::writers::seGroupFile(sections));
        group_ = renderer_.seManager->LoadGroup(pack_, "se/group", nullptr, 0);
    }
    void TearDown() override {
        manager_.Release();
        renderer_.seManager.reset();
        sound_.reset();
        EffectTimeline::TearDown();
    }
    // Data whose group list holds the test's group.
    const L3D_EFFECT_DATA* loadWithGroup(std::vector<EffectEvent> rootEvents,
                                         std::vector<std::vector<EffectEvent>> parts) {
        const L3D_EFFECT_DATA* data = loadRoot(std::move(rootEvents), std::move(parts));
        L3D_SEGROUPLIST list;
        list.count = 1;
        list.groups.Allocate(1);
        list.groups[0] = group_;
        manager_.SetSeGroupList(manager_.FindData(data->nnid), list);
        return data;
    }
    // The effect numbers of the playing voices, newest first.
    std::vector<uint32_t> playing() const {
        std::vector<uint32_t> numbers;
        for (auto* voice = renderer_.seManager->_GetPlayingHead(); voice; voice = voice->next)
            numbers.push_back(static_cast<uint32_t>(voice->effect - group_->effects.Get()));
        return numbers;
    }

    std::unique_ptr<ManualDevice> sound_;
    mirel::LSeManager::_GROUPINFO* group_ = nullptr;
};

EffectEvent sound(int32_t time, uint32_t group, uint32_t effect) {
    return event(time, 28, {group, effect});
}

TEST_F(EffectSounds, APartThatEndsStopsItsOwnVoicesOnly) {
    // The root part plays effect 1 and spawns part 0, which plays effect 0 and ends at 2.
    play(loadWithGroup({sound(0, 0, 1), event(0, 2, {I(0)}), event(9, 0)},
                       {{sound(0, 0, 0), event(2, 0)}}));
    run(1);
    std::vector<uint32_t> voices = playing();
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ(voices, (std::vector<uint32_t>{0, 1}));
    run(2);
    EXPECT_EQ(playing(), std::vector<uint32_t>{1}) << "the ended part stopped effect 0";
}

TEST_F(EffectSounds, AGroupIndexPastTheListPlaysNothing) {
    play(loadWithGroup({sound(0, 1, 0), event(9, 0)}, {}));
    run(1);
    EXPECT_TRUE(playing().empty());
}

}  // namespace
}  // namespace tessera::test
