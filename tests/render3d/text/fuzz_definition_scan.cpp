// Reads any bytes as a UTF-16 definition string: numbers, integers and option words in turn.
// Every decimal must be what the correctly rounded C library conversion makes of the same
// characters, and no read may pass the terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render3d/text/definition_scan.h"
#include "render3d/text/text_scan.h"

namespace {

void checkDecimal(const char16_t* start, const char16_t* end, double value) {
    std::string ascii;
    for (const char16_t* p = start; p < end; ++p) {
        if (*p > 0x7F) std::abort();
        ascii += static_cast<char>(*p);
    }
    char* stop = nullptr;
    const double expected = std::strtod(ascii.c_str(), &stop);
    if (*stop != '\0' || std::memcmp(&expected, &value, sizeof value) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    const char16_t* const end = text.c_str() + text.size();
    char16_t word[33];
    for (const char16_t* cursor = text.c_str(); *cursor;) {
        const char16_t* before = cursor;
        const char16_t* integer = cursor;
        l3dReadInteger(integer);
        if (l3dStartsNumber(cursor)) {
            l3dSkipBlanks(cursor);
            const char16_t* start = cursor;
            const double value = l3dReadDouble(cursor);
            checkDecimal(start, cursor, value);
        } else {
            l3dReadOptionWord(cursor, word, sizeof word / sizeof word[0]);
        }
        if (cursor == before) ++cursor;  // a line end the readers stop at
        if (cursor > end || integer > end) std::abort();
    }
    return 0;
}
