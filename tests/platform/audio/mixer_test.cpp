#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "tests/platform/audio/audio_fixture.h"
#include "tests/platform/audio/reference_mixer.h"

namespace tessera::test {
namespace {

using namespace platform::audio;
namespace os = platform::os;

Voice makeVoice(const WaveFormatEx& format, std::vector<uint8_t> bytes, float gain, bool looping) {
    Voice voice;
    voice.memory = std::make_shared<SampleMemory>(0);
    voice.memory->bytes = std::move(bytes);
    voice.format = format;
    voice.gain = gain;
    voice.looping = looping;
    voice.playing = true;
    voice.resampler.reset();
    return voice;
}

// `frames` copies of one 16-bit stereo frame whose two samples are both `sample`.
std::vector<uint8_t> steady16(int16_t sample, uint32_t frames) {
    std::vector<int16_t> samples(2 * frames, sample);
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<int16_t> render(Mixer& mixer, uint32_t frames) {
    std::vector<int16_t> out(2 * frames, 0x5555);
    mixer.render(out.data(), frames);
    return out;
}

// Sums land on the 16-bit scale by rounding to nearest, ties to even, and saturate at both
// ends. Eleven frames reach both the four-frame vector steps and the frames after them.
TEST(Mixer, RoundsTiesToEvenAndSaturates) {
    struct Part {
        int16_t sample;
        float gain;
    };
    struct Case {
        const char* name;
        std::vector<Part> voices;
        int16_t expected;
    };
    const Case cases[] = {
        {"tie below an odd number goes down", {{5, 0.5f}}, 2},
        {"tie below an even number goes up", {{3, 0.5f}}, 2},
        {"negative tie goes to the even side", {{-5, 0.5f}}, -2},
        {"half of the top sample", {{32767, 0.5f}}, 16384},
        {"sum above the top saturates", {{30000, 1.0f}, {30000, 1.0f}}, 32767},
        {"sum below the bottom saturates", {{-30000, 1.0f}, {-30000, 1.0f}}, -32768},
        {"tie just under the top stays even", {{32766, 1.0f}, {1, 0.5f}}, 32766},
        {"a half above the top saturates", {{32766, 1.0f}, {3, 0.5f}}, 32767},
        {"silent gain gives silence", {{-32768, 0.0f}}, 0},
        {"a lone voice at full gain keeps its samples", {{-32768, 1.0f}}, -32768},
    };
    constexpr uint32_t kFrames = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        std::vector<Voice> voices;
        voices.reserve(c.voices.size());
        for (const Part& part : c.voices)
            voices.push_back(makeVoice(pcmFormat(kMixRate, 2, 16), steady16(part.sample, kFrames),
                                       part.gain, true));
        {
            std::lock_guard<std::mutex> guard(mixer.lock());
            for (Voice& voice : voices) mixer.add(&voice);
        }
        EXPECT_EQ(render(mixer, kFrames), std::vector<int16_t>(2 * kFrames, c.expected));
    }
}

// A cursor placed inside the last, partial frame (a buffer whose size is no multiple of its
// frame) has nothing whole to read there: the voice goes back to the start, or ends when it
// does not loop, without reading past its memory, and a notification in that tail is passed.
TEST(Mixer, CursorInAPartialLastFrameReadsNothingPastTheMemory) {
    for (const bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "looping" : "one-shot");
        std::vector<uint8_t> bytes = steady16(1000, 2);
        bytes.resize(10);  // two frames and half of a third
        for (const float gain : {1.0f, 0.5f}) {
            Mixer mixer;
            Voice voice = makeVoice(pcmFormat(kMixRate, 2, 16), bytes, gain, looping);
            voice.cursor = 8;
            const os::EventHandle tail = os::createEvent(true, false);
            voice.notifications = {{9, tail}};
            {
                std::lock_guard<std::mutex> guard(mixer.lock());
                mixer.add(&voice);
            }
            // Looping: frames 0 and 1, then back to frame 0. One-shot: silence at once.
            const int16_t heard = looping ? static_cast<int16_t>(1000 * gain) : 0;
            EXPECT_EQ(render(mixer, 3), std::vector<int16_t>(6, heard));
            EXPECT_EQ(voice.playing, looping);
            EXPECT_TRUE(signalled(tail));
        }
    }
}

// A small, fixed generator, so the random cases are the same on every machine.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    uint32_t state_;
};

Voice randomVoice(Random& random) {
    const uint16_t channels = random.chance(50) ? 2 : 1;
    const uint16_t bits = random.chance(70) ? 16 : 8;
    static const uint32_t kRates[] = {kMixRate, kMixRate, kMixRate, 8000, 22050, 48000, 100};
    const uint32_t rate = random.chance(10) ? 100 + random.below(99900) : kRates[random.below(7)];
    const WaveFormatEx format = pcmFormat(rate, channels, bits);
    // Sizes that are no multiple of the frame now and then; loud content now and then, so that
    // sums saturate.
    std::vector<uint8_t> bytes(4 + random.below(3000));
    const bool loud = random.chance(30);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.next() >> 8);
    if (loud && bits == 16)
        for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] = random.chance(50) ? 0x7F : 0x80;
    float gain = 1.0f;
    if (random.chance(10))
        gain = 0.0f;
    else if (random.chance(50))
        gain = gainOfMillibels(-static_cast<int32_t>(random.below(10000)));
    Voice voice = makeVoice(format, std::move(bytes), gain, random.chance(60));
    if (random.chance(20)) voice.frequency = 100 + random.below(99900);
    voice.playing = random.chance(85);
    const uint32_t align = format.nBlockAlign;
    voice.cursor = random.chance(10) ? voice.size() - 1 - random.below(align)
                                     : random.below(voice.size() / align) * align;
    voice.cursor -= voice.cursor % align;
    for (uint32_t n = random.below(4); n > 0; --n)
        voice.notifications.push_back({random.below(voice.size()), os::createEvent(true, false)});
    return voice;
}

// Random voices (formats, rates, gains, sizes, cursors, ends, notifications) rendered in
// random slices: the mixer's samples, cursors, ends and notifications are those of the
// frame-by-frame reference.
TEST(Mixer, MatchesTheFrameByFrameReference) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Random random(seed);
        std::vector<Voice> ours, theirs;
        const uint32_t count = random.chance(40) ? 1 : random.below(5);
        for (uint32_t i = 0; i < count; ++i) ours.push_back(randomVoice(random));
        theirs = ours;
        for (Voice& voice : theirs)
            for (Notification& note : voice.notifications)
                note.event = os::createEvent(true, false);
        Mixer mixer;
        std::vector<Voice*> reference;
        {
            std::lock_guard<std::mutex> guard(mixer.lock());
            for (size_t i = 0; i < ours.size(); ++i) {
                mixer.add(&ours[i]);
                reference.push_back(&theirs[i]);
            }
        }
        for (int slice = 0; slice < 6; ++slice) {
            const uint32_t frames = 1 + random.below(1500);
            const std::vector<int16_t> got = render(mixer, frames);
            std::vector<int16_t> expected(2 * frames);
            referenceRender(reference, expected.data(), frames);
            ASSERT_EQ(got, expected) << "slice " << slice;
            for (size_t i = 0; i < ours.size(); ++i) {
                ASSERT_EQ(ours[i].cursor, theirs[i].cursor) << "voice " << i;
                ASSERT_EQ(ours[i].playing, theirs[i].playing) << "voice " << i;
                for (size_t n = 0; n < ours[i].notifications.size(); ++n) {
                    ASSERT_EQ(signalled(ours[i].notifications[n].event),
                              signalled(theirs[i].notifications[n].event))
                        << "voice " << i << " notification " << n;
                    ours[i].notifications[n].event->reset();
                    theirs[i].notifications[n].event->reset();
                }
            }
        }
    }
}

}  // namespace
}  // namespace tessera::test
