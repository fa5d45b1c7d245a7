#pragma once
#include <cstddef>
#include <cstdint>

// Numbers of UTF-16 definition strings ("0 10 0.5", "2 10 1 continue"; the option words are
// read with l3dReadOptionWord of text_scan.h), read the same way in every locale and on every
// machine: no C library conversion is used.
// Each reader skips blanks first (l3dSkipBlanks) and advances the cursor past what it read.
// Where no number starts, a number reader returns 0 and leaves the cursor where it was, so a
// string without numbers reads as zeros.

// A decimal: an optional sign, digits with an optional point ("5", ".5", "5."), an optional
// exponent ("e" or "E", optional sign, digits); rounded once to the nearest double. Too large a
// value gives an infinity, too small a zero.
double l3dReadDouble(const char16_t*& cursor);
// That decimal as a float: l3dReadDouble's double rounded once more.
float l3dReadFloat(const char16_t*& cursor);

// An integer in the base its prefix gives ("0x" or "0X" hexadecimal, a leading "0" octal,
// otherwise decimal) with an optional sign, saturating at INT32_MIN and INT32_MAX.
int32_t l3dReadInteger(const char16_t*& cursor);

// True when, after blanks, l3dReadDouble would read a number.
bool l3dStartsNumber(const char16_t* cursor);
