#include "render3d/text/definition_scan.h"

#include <algorithm>
#include <string>

#include "render3d/text/decimal_to_double.h"
#include "render3d/text/text_scan.h"

namespace {

// Exponents beyond this make every value an infinity or a zero already.
constexpr int64_t kExponentLimit = 100000;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digit's value in bases up to 16, or 16 when it is none.
uint32_t digitValue(char16_t c) {
    if (isDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 16;
}

// Passes an optional sign; true when it was '-'.
bool readSign(const char16_t*& p) {
    if (*p != u'+' && *p != u'-') return false;
    return *p++ == u'-';
}

// The significant digits of a decimal and the power of ten that scales them.
struct Decimal {
    std::string digits;
    int64_t exponent = 0;
    bool dropped = false;  // nonzero digits beyond the limit

    void add(char16_t c, bool fraction) {
        const char digit = static_cast<char>(c);
        if (digits.empty() && digit == '0') {
            if (fraction) --exponent;
        } else if (digits.size() < kDecimalDigitLimit) {
            digits += digit;
            if (fraction) --exponent;
        } else {
            if (!fraction) ++exponent;
            if (digit != '0') dropped = true;
        }
    }
};

// Reads "e", an optional sign and digits into the decimal's exponent; without digits the
// cursor stays on the "e".
void readExponent(const char16_t*& p, Decimal& decimal) {
    if (*p != u'e' && *p != u'E') return;
    const char16_t* q = p + 1;
    const bool negative = readSign(q);
    if (!isDigit(*q)) return;
    int64_t value = 0;
    for (; isDigit(*q); ++q) value = std::min(value * 10 + (*q - u'0'), kExponentLimit);
    decimal.exponent += negative ? -value : value;
    p = q;
}

}  // namespace

bool l3dStartsNumber(const char16_t* cursor) {
    l3dSkipBlanks(cursor);
    readSign(cursor);
    if (*cursor == u'.') ++cursor;
    return isDigit(*cursor);
}

double l3dReadDouble(const char16_t*& cursor) {
    if (!l3dStartsNumber(cursor)) return 0.0;
    l3dSkipBlanks(cursor);
    const char16_t* p = cursor;
    const bool negative = readSign(p);
    Decimal decimal;
    for (; isDigit(*p); ++p) decimal.add(*p, false);
    if (*p == u'.')
        for (++p; isDigit(*p); ++p) decimal.add(*p, true);
    readExponent(p, decimal);
    cursor = p;
    if (decimal.dropped) {
        decimal.digits += '1';
        --decimal.exponent;
    }
    const int64_t exponent = std::clamp(decimal.exponent, -kExponentLimit, kExponentLimit);
    return decimalToDouble(decimal.digits, static_cast<int32_t>(exponent), negative);
}

float l3dReadFloat(const char16_t*& cursor) { return static_cast<float>(l3dReadDouble(cursor)); }

int32_t l3dReadInteger(const char16_t*& cursor) {
    const char16_t* p = cursor;
    l3dSkipBlanks(p);
    const bool negative = readSign(p);
    uint32_t base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && digitValue(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == u'0') {
        base = 8;
    }
    if (digitValue(*p) >= base) return 0;
    // The magnitude, held at the limit of the sign's side once it gets there.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    for (uint32_t digit; (digit = digitValue(*p)) < base; ++p)
        magnitude = std::min(magnitude * base + digit, limit);
    cursor = p;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
}
