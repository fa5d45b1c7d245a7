// Streams one 60-second 44.1 kHz stereo Ogg Vorbis file (made at start-up with libvorbisenc)
// through a DsndStream into the manual sink, pulled as fast as the stream thread refills,
// and decodes the same file alone with ov_read; reports the ratio of their times. The pulls
// also mix (the platform mixer renders each second), which ov_read alone does not: a second
// ratio takes as reference ov_read plus the same mixing of a looping buffer, so that it shows
// the stream's own work (its thread's hand-offs, and the buffer written on one thread and
// mixed on another). A third ratio takes the CPU time of every thread instead of the wall
// clock: the work done, without the time a woken thread waits for a core, which grows with
// the machine's load.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sound/DsndManager.h"
#include "sound/DsndStream.h"
#include "tests/foundation/support/memory_stream.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/sound/sound_probes.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;

const std::string& fixture() {
    static const std::string bytes = tessera::test::makeOggVorbis(2, kRate, kRate * 60);
    return bytes;
}

// Where the pulls render: one block for every run, as a real sink renders into the same block
// for as long as it plays.
std::vector<int16_t>& sinkBlock() {
    static std::vector<int16_t> block(2 * kRate);
    return block;
}

// The whole file through a stream. Before the pull crosses a half, it waits until the thread
// has handled the crossing before (decoded the next second into the free half), so the thread
// decodes ahead while the sink mixes, as it does in real time.
size_t streamOurs(const std::string& bytes) {
    tessera::test::StreamProbe probe;
    tessera::test::ManualDevice device;
    mirel::rcptr<mirel::DsndList> list;
    list.Create();
    mirel::DFile file;
    tessera::test::attachMemory(file, bytes);
    list->AddWave(file, 0);
    const mirel::rcptr<mirel::DsndStream> stream = device.manager.CreateStream(list);
    stream->Play(1.0f);
    probe.awaitGeneration(0);
    // One pull per second of sound, each beginning at a half's crossing.
    std::vector<int16_t>& block = sinkBlock();
    size_t frames = 0;
    bool pending = false;
    uint64_t seen = 0;
    while (stream->IsRunning()) {
        if (pending) probe.awaitGeneration(seen);
        seen = probe.generation();
        pending = true;
        device.sink->pull(block.data(), kRate);
        benchmark::DoNotOptimize(block.data());
        frames += kRate;
    }
    return frames;
}

struct Memory {
    const std::string* bytes;
    size_t position;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
    auto* memory = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, memory->bytes->size() - memory->position);
    std::memcpy(out, memory->bytes->data() + memory->position, n);
    memory->position += n;
    return size ? n / size : 0;
}

size_t decodeAlone(const std::string& bytes) {
    Memory memory{&bytes, 0};
    OggVorbis_File vorbis;
    const ov_callbacks callbacks{readMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&memory, &vorbis, nullptr, 0, callbacks) != 0) return 0;
    char buffer[4096];
    size_t total = 0;
    int section = 0;
    for (long got; (got = ov_read(&vorbis, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;)
        total += static_cast<size_t>(got);
    ov_clear(&vorbis);
    return total;
}

// The mixing the stream's pulls do, alone: 60 seconds pulled through the same device from a
// looping buffer of the stream's format and size.
size_t mixAlone(const std::string&) {
    using namespace platform::audio;
    tessera::test::ManualDevice device;
    WaveFormatEx format;
    format.wFormatTag = kWaveFormatPcm;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kRate * 4;
    DSBUFFERDESC description = mirel::DsndStream::_BufferDescription(format);
    DirectSoundBuffer* buffer = nullptr;
    if (FAILED(device.manager._GetDirectSound()->CreateSoundBuffer(&description, &buffer, nullptr)))
        return 0;
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t>& block = sinkBlock();
    size_t frames = 0;
    for (int second = 0; second < static_cast<int>(kSeconds); ++second) {
        device.sink->pull(block.data(), kRate);
        benchmark::DoNotOptimize(block.data());
        frames += kRate;
    }
    buffer->Stop();
    buffer->Release();
    return frames;
}

// Seconds of CPU the whole process (every thread) has used.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A run's wall-clock time and the CPU time of all threads during it: the work done, without
// the time the stream's hand-offs spend waiting for a core.
struct Spent {
    double wall = 0.0;
    double cpu = 0.0;
    Spent& operator+=(const Spent& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

template <class Run>
Spent timeOf(Run run, const std::string& bytes) {
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run(bytes));
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processCpuSeconds() - cpu};
}

void BM_StreamOgg60s(benchmark::State& state) {
    const std::string& bytes = fixture();
    if (bytes.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    Spent ours, alone, mixing;
    for (auto _ : state) {
        ours += timeOf(streamOurs, bytes);
        alone += timeOf(decodeAlone, bytes);
        mixing += timeOf(mixAlone, bytes);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["stream_x_realtime"] = kSeconds / (ours.wall / n);
    state.counters["ov_read_x_realtime"] = kSeconds / (alone.wall / n);
    state.counters["mix_x_realtime"] = kSeconds / (mixing.wall / n);
    state.counters["time_ratio_stream_to_ov_read"] = ours.wall / alone.wall;
    state.counters["time_ratio_stream_to_ov_read_and_mix"] = ours.wall / (alone.wall + mixing.wall);
    state.counters["cpu_ratio_stream_to_ov_read"] = ours.cpu / alone.cpu;
}
BENCHMARK(BM_StreamOgg60s)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
