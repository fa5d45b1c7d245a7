#pragma once
// The sound-effect group list the action engine hands to the model and sound loaders: entries
// of a name, a 0 unit and a type unit (1 sound effects, 2 voice), ended by a 0 unit where a
// name would begin.
#include <cstddef>
#include <span>
#include <string>

namespace kel {

// Under the se root: "systemCommon", "system" + base(name); with a sub-name (an object's
// directory) "player" + base(sub) + "Common", + base(name), + "Voice" (voice); with the stage
// flag "stage" + base(name). base(x) is x without a trailing '/', cut after its last '/'. Every
// group is optional: with a test of existence, a name it refuses is left out. An entry that
// does not fit with the final 0 unit is left out with every later one; the units written are
// returned (0 for an empty buffer).
using SeGroupExists = bool (*)(const std::u16string& name);
size_t buildSeGroupList(std::span<char16_t> buffer, const char16_t* seRoot, const char16_t* name,
                        const char16_t* subName, bool stage, SeGroupExists exists = nullptr);

// Whether the group file "<name>.prp" is in the default pack (mounted archives first).
bool seGroupFileExists(const std::u16string& name);

}  // namespace kel
