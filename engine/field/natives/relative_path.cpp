#include "engine/field/natives/relative_path.h"

namespace vor {

namespace {

constexpr size_t kStepLimit = 125;
constexpr size_t kLengthLimit = 127;

}  // namespace

std::u16string makeRelativePath(const char16_t* from, const char16_t* to) {
    // The common part ends after the last '/' matched in both.
    size_t common = 0;
    for (size_t i = 0; from[i] && to[i] && from[i] == to[i]; ++i)
        if (from[i] == u'/') common = i + 1;
    std::u16string out;
    for (const char16_t* c = from + common; *c; ++c)
        if (*c == u'/' && out.size() < kStepLimit) out += u"../";
    for (const char16_t* c = to + common; *c && out.size() < kLengthLimit; ++c) out += *c;
    return out;
}

}  // namespace vor
