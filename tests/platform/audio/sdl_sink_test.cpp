// The SDL sink through SDL's "disk" driver, which writes what the callback renders to a file,
// and on the drivers it chooses itself.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio_drivers.h"
#include "platform/audio/direct_sound.h"
#include "platform/audio/sdl_sink.h"
#include "tests/support/temp_dir.h"

namespace tessera::test {
namespace {

using namespace platform::audio;

// Sends standard error, the descriptor itself (libraries write to it directly), to a file
// while alive.
class StandardErrorToFile {
public:
    explicit StandardErrorToFile(const std::string& path) : saved_(dup(2)) {
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~StandardErrorToFile() {
        dup2(saved_, 2);
        close(saved_);
    }
    StandardErrorToFile(const StandardErrorToFile&) = delete;
    StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

private:
    int saved_;
};

// Left to choose, the sink never asks an ALSA without an output (nor sndio, which would ask
// it), so ALSA's library writes nothing to standard error; a start that opens a device opens
// it on a driver it may try, and one that opens none names every driver it tried.
TEST(SdlSink, ChoosingItselfItLeavesAnAlsaWithoutOutputAlone) {
    unsetenv("SDL_AUDIODRIVER");
    TempDir dir;
    SdlSink sink;
    bool started = false;
    std::string openedOn;
    {
        StandardErrorToFile capture(dir.file("stderr.txt"));
        started = sink.start(std::make_shared<Mixer>());
        if (const char* driver = SDL_GetCurrentAudioDriver()) openedOn = driver;
        sink.stop();
    }
    const std::string errors = readFileBytes(dir.file("stderr.txt"));
    const bool alsaOutput = alsaHasOutputHere();
    if (!alsaOutput) {
        EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
        EXPECT_EQ(sink.failure().find("alsa:"), std::string::npos) << sink.failure();
        EXPECT_EQ(sink.failure().find("sndio:"), std::string::npos) << sink.failure();
    }
    std::vector<std::string> offered;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) offered.emplace_back(SDL_GetAudioDriver(i));
    const std::vector<std::string> tried = audioDriversToTry(offered, alsaOutput);
    if (started) {
        EXPECT_EQ(sink.failure(), "");
        EXPECT_NE(std::find(tried.begin(), tried.end(), openedOn), tried.end()) << openedOn;
    } else {
        EXPECT_EQ(openedOn, "");
        EXPECT_FALSE(sink.failure().empty());
        for (const std::string& driver : tried)
            EXPECT_NE(sink.failure().find(driver + ": "), std::string::npos) << sink.failure();
    }
}

// A driver the user names is the only one tried, and its failure says so.
TEST(SdlSink, ANamedDriverIsTheOnlyOneTried) {
    setenv("SDL_AUDIODRIVER", "nonsense", 1);
    SdlSink sink;
    EXPECT_FALSE(sink.start(std::make_shared<Mixer>()));
    EXPECT_EQ(sink.failure().rfind("SDL_AUDIODRIVER=nonsense: ", 0), 0u) << sink.failure();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlSink, DiskDriverWritesTheMixedBytes) {
    TempDir dir;
    const std::string output = dir.file("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    auto sink = std::make_shared<SdlSink>();
    setDeviceOverride({false, sink});
    DirectSound* device = nullptr;
    const HRESULT created = directSoundCreate(nullptr, &device, nullptr);
    setDeviceOverride({});
    ASSERT_EQ(created, DS_OK) << "the disk driver did not open";

    // A looping 44,100 Hz stereo pattern of 100 frames, written before playing starts.
    WaveFormatEx format{kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
    DSBUFFERDESC description;
    description.dwSize = kBufferDescSize;
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = 400;
    description.lpwfxFormat = &format;
    DirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    void* first = nullptr;
    DWORD bytes = 0;
    buffer->Lock(0, 400, &first, &bytes, nullptr, nullptr, 0);
    std::vector<int16_t> samples(200);
    for (int i = 0; i < 200; ++i) samples[i] = static_cast<int16_t>(i * 97 - 5000);
    std::memcpy(first, samples.data(), 400);
    buffer->Unlock(first, bytes, nullptr, 0);

    const uint64_t before = sink->callbacks();
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // Wait for callbacks that began after Play: their output holds the pattern throughout.
    while (sink->callbacks() < before + 4) std::this_thread::yield();
    buffer->Release();
    device->Release();  // closes the SDL device, so the file is complete

    const std::string written = readFileBytes(output);
    ASSERT_GE(written.size(), 4096u);
    // Find where the pattern starts (callbacks before Play wrote silence) and check a long
    // stretch after it.
    const auto* out = reinterpret_cast<const int16_t*>(written.data());
    const size_t count = written.size() / 2;
    size_t start = 0;
    while (start < count && out[start] != samples[0]) ++start;
    ASSERT_LT(start + 2000, count);
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(out[start + i], samples[i % 200]) << "sample " << i;
}

}  // namespace
}  // namespace tessera::test
