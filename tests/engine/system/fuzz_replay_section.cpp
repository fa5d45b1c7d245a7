// Arbitrary bytes read as a controller's replay section and played to its end and one past
// (or for its first 1,024 frames).
#include "engine/script/file.h"
#include "engine/system/controller_replay.h"
#include "tests/engine/system/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string path = tessera::test::fuzzInputFile(data, size);
    File file;
    file.create(path.c_str(), PEL_FILE_MODE_READ, 0);
    ControllerReplay replay(file);
    uint64_t frames = 1;
    for (const ReplayRecord& record : replay.records()) frames += uint64_t{record.repeat} + 1;
    // A frame costs the replay next to nothing; a held input's repeat count from the file
    // could still ask for billions of them, so play at most a thousand or so.
    for (uint64_t frame = 0; frame < frames && frame < 1024; ++frame) replay.refresh();
    return 0;
}
