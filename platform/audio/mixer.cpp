#include "platform/audio/mixer.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform::audio {

// Sample memory holds little-endian 16-bit samples, read here as the host's own.
static_assert(std::endian::native == std::endian::little);

namespace {

// One source frame at `p` as float samples on the 16-bit scale.
void readFrame(const WaveFormatEx& format, const uint8_t* p, float& left, float& right) {
    const bool stereo = format.nChannels == 2;
    if (format.wBitsPerSample == 8) {
        left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        right = stereo ? static_cast<float>((static_cast<int>(p[1]) - 128) * 256) : left;
    } else {
        left = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8)));
        right = stereo ? static_cast<float>(static_cast<int16_t>(p[2] | (p[3] << 8))) : left;
    }
}

bool isStereo16(const WaveFormatEx& format) {
    return format.nChannels == 2 && format.wBitsPerSample == 16;
}

// Adds `count` frames from `p` times `gain` into `out` (interleaved stereo): each sample
// becomes out + sample * gain, as one float multiplication and one float addition.
void addRun(float* out, const WaveFormatEx& format, const uint8_t* p, uint32_t count, float gain) {
    uint32_t i = 0;
    if (isStereo16(format)) {
        // Four frames (eight samples) at a time: widen to 32 bits, convert, scale, add.
        const __m128 scale = _mm_set1_ps(gain);
        for (; i + 4 <= count; i += 4) {
            const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
            const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(pcm, pcm), 16);
            const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(pcm, pcm), 16);
            float* o = out + 2 * i;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_cvtepi32_ps(low), scale)));
            _mm_storeu_ps(
                o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_cvtepi32_ps(high), scale)));
        }
    }
    const uint32_t align = format.nBlockAlign;
    for (; i < count; ++i) {
        float left, right;
        readFrame(format, p + i * align, left, right);
        out[2 * i] += left * gain;
        out[2 * i + 1] += right * gain;
    }
}

int16_t saturate(float value) {
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::lrintf(value));
}

// saturate() over `count` samples. The vector form clamps first and then rounds to nearest
// under the same rounding mode as lrintf, so both give the same samples.
void saturateAll(int16_t* out, const float* mix, uint32_t count) {
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(mix + i), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(mix + i + 4), low), high);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < count; ++i) out[i] = saturate(mix[i]);
}

// Signals every notification inside the consumed range [from, from + consumed), which may
// wrap past the end of the buffer.
void collectNotifications(const Voice& voice, uint32_t from, uint64_t consumed,
                          std::vector<os::EventHandle>& signals) {
    if (consumed == 0) return;
    const uint32_t size = voice.size();
    for (const Notification& note : voice.notifications) {
        const uint32_t ahead = note.offset >= from ? note.offset - from : note.offset + size - from;
        if (consumed >= size || ahead < consumed) signals.push_back(note.event);
    }
}

// A voice's reading through one period. The cursor moves by whole frames; where no whole
// frame is left before the end of the memory it goes back to the start, and a one-shot
// buffer ends there. finish() raises the notifications passed and stops an ended voice.
class VoiceReader {
public:
    explicit VoiceReader(Voice& voice)
        : voice_(voice),
          align_(voice.format.nBlockAlign),
          size_(voice.size()),
          from_(voice.cursor) {
        // A cursor set inside the last, partial frame has nothing whole to read: the rest of
        // the memory counts as played.
        if (frameAhead()) return;
        consumed_ += size_ - voice_.cursor;
        wrap();
    }

    bool ended() const { return ended_; }
    const uint8_t* data() const { return voice_.memory->bytes.data() + voice_.cursor; }

    // Hands `take(frame, data, count)` the runs of whole frames that lie one after another in
    // the memory, up to `frames` frames or the end of a one-shot buffer; returns the frames read.
    template <typename Take>
    uint32_t readRuns(uint32_t frames, Take&& take) {
        uint32_t done = 0;
        while (done < frames && !ended_) {
            const uint32_t run = std::min(frames - done, framesToEnd());
            take(done, data(), run);
            advance(run);
            done += run;
        }
        return done;
    }

    // Moves past `frames` frames, no more than are left before the end of the memory.
    void advance(uint32_t frames) {
        const uint32_t bytes = frames * align_;
        voice_.cursor += bytes;
        consumed_ += bytes;
        if (!frameAhead()) wrap();
    }

    void finish(std::vector<os::EventHandle>& signals) {
        collectNotifications(voice_, from_, consumed_, signals);
        if (ended_) voice_.playing = false;
    }

private:
    // Whole frames from the cursor to the end of the memory (at least one unless ended).
    uint32_t framesToEnd() const { return (size_ - voice_.cursor) / align_; }
    bool frameAhead() const { return voice_.cursor + align_ <= size_; }
    void wrap() {
        voice_.cursor = 0;
        ended_ = !voice_.looping;
    }

    Voice& voice_;
    const uint32_t align_;
    const uint32_t size_;
    const uint32_t from_;
    uint64_t consumed_ = 0;
    bool ended_ = false;
};

// Whether a voice alone sounds exactly as its samples are: at the mix rate, in the mix's
// format, at full gain (x * 1 + 0 is x, and x is in range).
bool playsAsStored(const Voice& voice) {
    return voice.rate() == kMixRate && isStereo16(voice.format) && voice.gain == 1.0f;
}

}  // namespace

float gainOfMillibels(int32_t millibels) {
    if (millibels <= -10000) return 0.0f;
    if (millibels >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}

void Mixer::add(Voice* voice) { voices_.push_back(voice); }

void Mixer::remove(Voice* voice) {
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::render(int16_t* output, uint32_t frames) {
    std::vector<os::EventHandle> signals;
    while (frames > 0) {
        const uint32_t period = std::min(frames, kPeriodFrames);
        bool written;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            written = mixPeriod(output, period, signals);
        }
        if (!written) saturateAll(output, mix_.data(), period * kMixChannels);
        for (const os::EventHandle& event : signals)
            if (event) event->set();
        signals.clear();
        output += period * kMixChannels;
        frames -= period;
    }
}

bool Mixer::mixPeriod(int16_t* output, uint32_t frames, std::vector<os::EventHandle>& signals) {
    Voice* only = nullptr;
    size_t playing = 0;
    for (Voice* voice : voices_) {
        if (!voice->playing) continue;
        only = voice;
        ++playing;
    }
    if (playing == 1 && playsAsStored(*only)) {
        copyVoice(*only, output, frames, signals);
        return true;
    }
    mix_.assign(static_cast<size_t>(frames) * kMixChannels, 0.0f);
    for (Voice* voice : voices_)
        if (voice->playing) mixVoice(*voice, frames, signals);
    return false;
}

void Mixer::copyVoice(Voice& voice, int16_t* output, uint32_t frames,
                      std::vector<os::EventHandle>& signals) {
    VoiceReader reader(voice);
    const uint32_t done =
        reader.readRuns(frames, [output](uint32_t at, const uint8_t* data, uint32_t count) {
            std::memcpy(output + at * kMixChannels, data, count * kMixChannels * sizeof(int16_t));
        });
    std::fill(output + done * kMixChannels, output + frames * kMixChannels, int16_t{0});
    reader.finish(signals);
}

void Mixer::mixVoice(Voice& voice, uint32_t frames, std::vector<os::EventHandle>& signals) {
    VoiceReader reader(voice);
    const float gain = voice.gain;
    float* out = mix_.data();
    if (voice.rate() == kMixRate) {
        reader.readRuns(frames, [&](uint32_t at, const uint8_t* data, uint32_t count) {
            addRun(out + at * kMixChannels, voice.format, data, count, gain);
        });
    } else {
        const bool stereo = voice.format.nChannels == 2;
        voice.resampler.setRates(voice.rate(), kMixRate);
        for (uint32_t i = 0; i < frames; ++i) {
            for (uint32_t n = voice.resampler.framesWanted(); n > 0; --n) {
                // Silence once a one-shot buffer has run out.
                float left = 0.0f, right = 0.0f;
                if (!reader.ended()) {
                    readFrame(voice.format, reader.data(), left, right);
                    reader.advance(1);
                }
                voice.resampler.push(left, right);
            }
            float left, right;
            voice.resampler.next(left, right, stereo);
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
        }
    }
    reader.finish(signals);
}

}  // namespace platform::audio
