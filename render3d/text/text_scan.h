#pragma once
#include <cstddef>
#include <cstdint>

// Scanners of the 3D library's Shift-JIS property text and of UTF-16 definition strings: lines
// of words and `key = value` pairs. A cursor points into NUL-terminated text and is advanced by
// each call. Blanks are space, tab and the full-width space (0x81 0x40 in Shift-JIS, U+3000);
// a line ends at NUL, CR or LF. A Shift-JIS lead byte and the byte after it are one character,
// except a lead byte right before the NUL, which counts as one byte, so no scan steps over the
// terminator; a UTF-16 surrogate pair is one character. Sizes count code units.

// Moves the cursor over blanks; a line end is not passed.
void l3dSkipBlanks(const char*& cursor);
void l3dSkipBlanks(const char16_t*& cursor);
// Moves the cursor to the end of the line and then over every CR and LF that follows, so empty
// lines are passed too; stops at NUL.
void l3dSkipLine(const char*& cursor);
// Skips blanks and copies one word, up to the next blank (the cursor is left on it) or line end
// (left on it), into the buffer: at most size - 1 units and a NUL (nothing when size is 0).
// Characters that do not fit are passed over unstored. Returns the start of the word in the
// text.
const char* l3dReadWord(const char*& cursor, char* buffer, size_t size);
const char16_t* l3dReadWord(const char16_t*& cursor, char16_t* buffer, size_t size);
// An option word of a definition string: read as l3dReadWord, but it also ends at "=" or the
// full-width "＝"; when one of them follows (blanks allowed before it), it and the token after
// it are passed too, so "continue = 1" and "continue=1" read as "continue". An empty word
// marks the end of the words.
const char16_t* l3dReadOptionWord(const char16_t*& cursor, char16_t* buffer, size_t size);

// Parses one `key = value` item of a property line. The key runs to a blank or "="; after
// optional blanks and "=" the value runs to the first blank outside double quotes (the cursor
// is left after that blank). A backslash takes the next character into the value; quotes and
// backslashes count in its length. A line end reached in the key or the value sets `end` and
// leaves the cursor on it. A key not followed by "=" gets no value (null start, length 0), and
// the cursor is left on the next word. The four outputs may be null; those given are cleared
// first. With `end` already set nothing happens.
void l3dParseKeyValue(const char*& cursor, const char** keyStart, uint32_t* keyLength,
                      const char** valueStart, uint32_t* valueLength, bool& end);
