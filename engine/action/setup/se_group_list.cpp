/*
 * Builds the group list in a caller's buffer. buildSeGroupList composes each candidate name from
 * the se root and fixed path segments. ListWriter passes each name through the optional existence
 * test and appends it while room remains, and finish writes the closing 0 unit. seGroupFileExists
 * serves as the existence test by looking for the name's .prp file.
 */
#include "engine/action/setup/se_group_list.h"

#include <string>
#include <string_view>

#include "framework/core/status.h"
#include "framework/file/file.h"

namespace kel {

namespace {

constexpr char16_t kSoundEffects = 1;
constexpr char16_t kVoice = 2;

std::u16string_view base(const char16_t* path) {
    // Trailing slashes are stripped before the cut, so "a/b/" gives "b"; a null path gives an
    // empty view.
    std::u16string_view text = path ? std::u16string_view(path) : std::u16string_view();
    while (!text.empty() && text.back() == u'/') text.remove_suffix(1);
    const size_t slash = text.rfind(u'/');
    return slash == std::u16string_view::npos ? text : text.substr(slash + 1);
}

class ListWriter {
public:
    ListWriter(std::span<char16_t> buffer, SeGroupExists exists)
        : buffer_(buffer), exists_(exists) {}
    // Appends one entry unless an earlier one was left out or it leaves no room for the end.
    void add(std::u16string_view root, std::u16string_view a, std::u16string_view b,
             std::u16string_view c, char16_t type) {
        std::u16string name;
        for (std::u16string_view part : {root, a, b, c}) name += part;
        // A refused name is skipped without setting full_, so later entries can still be written.
        if (exists_ && !exists_(name)) return;
        const size_t length = name.size();
        // The room needed is the name plus its 0 and type units, plus one unit held back for the
        // final 0 that finish writes. Once full_ is set, every later add is dropped, even one
        // short enough to fit.
        if (full_ || used_ + length + 2 + 1 > buffer_.size()) {
            full_ = true;
            return;
        }
        for (char16_t unit : name) buffer_[used_++] = unit;
        buffer_[used_++] = 0;
        buffer_[used_++] = type;
    }
    size_t finish() {
        // The unit held back by add keeps this write in bounds for any non-empty buffer. A 1-unit
        // buffer takes no entry and returns 1.
        if (buffer_.empty()) return 0;
        buffer_[used_++] = 0;
        return used_;
    }

private:
    std::span<char16_t> buffer_;
    SeGroupExists exists_;
    size_t used_ = 0;
    bool full_ = false;
};

}  // namespace

size_t buildSeGroupList(std::span<char16_t> buffer, const char16_t* seRoot, const char16_t* name,
                        const char16_t* subName, bool stage, SeGroupExists exists) {
    const std::u16string_view root = seRoot ? std::u16string_view(seRoot) : std::u16string_view();
    ListWriter list(buffer, exists);
    list.add(root, u"systemCommon", {}, {}, kSoundEffects);
    list.add(root, u"system", base(name), {}, kSoundEffects);
    if (subName) {
        list.add(root, u"player", base(subName), u"Common", kSoundEffects);
        list.add(root, u"player", base(subName), base(name), kSoundEffects);
        list.add(root, u"player", base(subName), u"Voice", kVoice);
    }
    if (stage) list.add(root, u"stage", base(name), {}, kSoundEffects);
    return list.finish();
}

bool seGroupFileExists(const std::u16string& name) {
    return pelFileExists(PEL_FILE_MODE_READ, (name + u".prp").c_str()) == PEL_OK;
}

}  // namespace kel
