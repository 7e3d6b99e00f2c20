// Strict conversion between UTF-8 and UTF-16 text.
#pragma once
#include <cstddef>

// Converts the NUL-terminated UTF-8 text `in` into `out` (capacity `cap` units, NUL included).
// Rejects overlong forms, encoded surrogates, values above U+10FFFF and cut sequences.
// Returns 1 with `*written` (when given) the unit count without the NUL; 0 when the input is
// invalid or does not fit, with `out` emptied when `cap` > 0.
int utf8_to_utf16(const char* in, char16_t* out, size_t cap, size_t* written);

// Converts the NUL-terminated UTF-16 text `in` into UTF-8; unpaired surrogates are rejected.
// Same result rules as utf8_to_utf16.
int utf16_to_utf8(const char16_t* in, char* out, size_t cap, size_t* written);

// Length of a NUL-terminated UTF-16 text in units.
size_t utf16_length(const char16_t* text);
