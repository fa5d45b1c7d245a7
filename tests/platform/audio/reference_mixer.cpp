/*
 * Mixes voices the plain way, as a yardstick for the mixer. referenceRender cuts the output into
 * periods of at most kPeriodFrames and zeroes a float buffer for each period. Each playing voice
 * is then added by mixVoice, frame by frame, either directly at the mix rate or through the
 * voice's resampler. Every sample is saturated to 16 bits on its own. mixVoice moves the voice's
 * cursor, counts the bytes it consumed, collects the events of notifications passed and stops
 * one-shot voices at their end. Those events are set only after the period's samples are written.
 */
#include "tests/platform/audio/reference_mixer.h"

#include <algorithm>
#include <cmath>

namespace tessera::test {

using namespace platform::audio;
namespace os = platform::os;

namespace {

// Decodes the frame at byte `offset`. 8-bit samples are unsigned, centred on 128 and scaled by
// 256, so 200 gives 18432. 16-bit samples are little-endian signed, and mono copies left into
// right. Callers must keep offset + nBlockAlign within the memory.
void readFrame(const Voice& voice, uint32_t offset, float& left, float& right) {
    const uint8_t* p = voice.memory->bytes.data() + offset;
    const bool stereo = voice.format.nChannels == 2;
    if (voice.format.wBitsPerSample == 8) {
        left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        right = stereo ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : left;
    } else {
        left = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)));
        right = stereo ? static_cast<float>(static_cast<int16_t>(p[2] | (p[3] << 8))) : left;
    }
}

// Clamps before rounding so that lrintf only sees values in range. lrintf rounds with the current
// mode, ties to even by default: 2.5 gives 2, and 32766.5 gives 32766.
int16_t saturate(float value) {
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::lrintf(value));
}

void mixVoice(Voice& voice, float* out, uint32_t frames, std::vector<os::EventHandle>& signals) {
    const uint32_t align = voice.format.nBlockAlign;
    const uint32_t size = voice.size();
    const uint32_t from = voice.cursor;
    uint64_t consumed = 0;
    bool ended = false;
    // Sends the cursor back to zero. A voice that does not loop is then ended, and fetch yields
    // silence from then on.
    auto wrap = [&] {
        voice.cursor = 0;
        ended = !voice.looping;
    };
    // A cursor inside the last, partial frame: the rest of the memory counts as played.
    if (voice.cursor + align > size) {
        // The partial tail counts as consumed so that notifications in it are passed. For example,
        // size 10, align 4 and cursor 8 give consumed 2.
        consumed += size - voice.cursor;
        wrap();
    }
    auto fetch = [&](float& left, float& right) {
        if (ended) {
            left = right = 0.0f;
            return;
        }
        readFrame(voice, voice.cursor, left, right);
        voice.cursor += align;
        consumed += align;
        // Wraps as soon as the next frame would not fit whole, so the cursor never rests inside a
        // partial frame.
        if (voice.cursor + align > size) wrap();
    };
    const float gain = voice.gain;
    if (voice.rate() == kMixRate) {
        // Stops once the voice has ended; the remaining frames keep the zeros the period buffer
        // started with.
        for (uint32_t i = 0; i < frames && !ended; ++i) {
            float left, right;
            fetch(left, right);
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
        }
    } else {
        const bool stereo = voice.format.nChannels == 2;
        // Set on every call, before framesWanted is asked. After the end, fetch keeps feeding
        // silence, so the resampler drains instead of stopping short.
        voice.resampler.setRates(voice.rate(), kMixRate);
        for (uint32_t i = 0; i < frames; ++i) {
            for (uint32_t n = voice.resampler.framesWanted(); n > 0; --n) {
                float left, right;
                fetch(left, right);
                voice.resampler.push(left, right);
            }
            float left, right;
            voice.resampler.next(left, right, stereo);
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
        }
    }
    for (const Notification& note : voice.notifications) {
        // Nothing consumed means nothing passed, so no notification fires.
        if (consumed == 0) break;
        // Distance forward from the starting cursor to the note, wrapping round the memory: size
        // 100, from 90, offset 5 gives 15. The note fires if that lies within the bytes consumed,
        // or whenever a whole lap was consumed.
        const uint32_t ahead = note.offset >= from ? note.offset - from : note.offset + size - from;
        if (consumed >= size || ahead < consumed) signals.push_back(note.event);
    }
    if (ended) voice.playing = false;
}

}  // namespace

void referenceRender(const std::vector<Voice*>& voices, int16_t* output, uint32_t frames) {
    std::vector<float> mix;
    std::vector<os::EventHandle> signals;
    while (frames > 0) {
        // Periods are mixed one after another; notifications and ends are judged per period.
        const uint32_t period = std::min(frames, kPeriodFrames);
        mix.assign(static_cast<size_t>(period) * kMixChannels, 0.0f);
        for (Voice* voice : voices)
            if (voice->playing) mixVoice(*voice, mix.data(), period, signals);
        for (uint32_t i = 0; i < period * kMixChannels; ++i) output[i] = saturate(mix[i]);
        // Events are set only after the whole period is converted. Null handles are skipped.
        for (const os::EventHandle& event : signals)
            if (event) event->set();
        signals.clear();
        output += period * kMixChannels;
        frames -= period;
    }
}

}  // namespace tessera::test
