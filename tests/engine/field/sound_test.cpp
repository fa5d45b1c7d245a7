// The field engine's sound: the groups "se" and "voice" of the system directory played through
// the base natives, and music from the system directory through the engine core's natives.
#include <gtest/gtest.h>

#include "render3d/L3DRenderer.h"
#include "sound/BgmPlayer.h"
#include "sound/DsndVolume.h"
#include "tests/engine/field/field_fixture.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/sound_probes.h"
#include "tools/writers/se_group_writer.h"

namespace tessera::test {
namespace {

using tools::writers::seGroupFile;

class FieldSoundTest : public FieldTest {
protected:
    // A group of one effect playing "<sound>.wav" of the engine's sound directory.
    void addGroup(const std::string& name, const std::string& sound) {
        writeBesideExecutable(
            "natives/sys/" + name + ".prp",
            seGroupFile({{"@prop", {{"count", "1"}}}, {"@se0", {{"name", sound}}}}));
        writeBesideExecutable("natives/se/" + sound + ".wav", countingWave(1, 22050, 2000));
    }
    int playingVoices() {
        int count = 0;
        for (auto* voice = system_->renderer()->seManager->_GetPlayingHead(); voice;
             voice = voice->next)
            ++count;
        return count;
    }
};

TEST_F(FieldSoundTest, TheSystemEntityPlaysFromTheSeAndVoiceGroups) {
    addGroup("se", "boom");
    addGroup("voice", "hello");
    vor::Engine& engine = startField("natives");
    ASSERT_NE(engine.seGroup(), nullptr);
    ASSERT_NE(engine.voiceGroup(), nullptr);
    EXPECT_EQ(engine.seGroup()->typeId, 1u);
    EXPECT_EQ(engine.voiceGroup()->typeId, 2u);
    for (int32_t group : {0, 1}) {
        setGlobal(engine.systemEntity(), u"group", intValue(engine, group));
        call(engine.systemEntity(), u"playSe");
    }
    EXPECT_EQ(playingVoices(), 2);
}

TEST_F(FieldSoundTest, WithoutPropertyFilesThereAreNoGroupsAndNothingPlays) {
    vor::Engine& engine = startField("natives");
    EXPECT_EQ(engine.seGroup(), nullptr);
    EXPECT_EQ(engine.voiceGroup(), nullptr);
    setGlobal(engine.systemEntity(), u"group", intValue(engine, 0));
    call(engine.systemEntity(), u"playSe");
    EXPECT_EQ(playingVoices(), 0);
}

// The stream probe runs the music thread's time-outs on its own clock.
TEST_F(FieldSoundTest, MusicPlaysFromTheSystemDirectoryAndANegativeFadeLastsOneMillisecond) {
    for (const char* name : {"intro", "loop", "jingle"})
        writeBesideExecutable(std::string("natives/sys/") + name + ".ogg",
                              makeOggVorbis(2, 22050, 4000));
    vor::Engine& engine = startField("natives");
    BgmPlayer& music = *system_->bgmPlayer();
    {
        StreamProbe probe;
        call(engine.systemEntity(), u"music");
        ASSERT_TRUE(music._GetStream());
        const uint32_t before = probe.clock.milliseconds();
        call(engine.systemEntity(), u"musicFade");
        probe.release();
        EXPECT_EQ(probe.clock.milliseconds() - before, 1u);
        EXPECT_EQ(probe.volumes().back(), -10000);
        call(engine.systemEntity(), u"musicStop");
        EXPECT_FALSE(music._GetStream());
    }
    platform::os::setClock(&clock_);
    call(engine.systemEntity(), u"jingle");
    EXPECT_TRUE(music._GetChannel(0));
}

}  // namespace
}  // namespace tessera::test
