// The single-byte code pages that the POSIX backend reads ANSI text in (built in both backends,
// so that the Windows tests can hold the tables against the system's conversion).
#pragma once
#include <cstdint>

// The characters of bytes $80-$FF in `code_page` (the bytes below $80 are ASCII); null for a page
// without a table.
const char16_t* code_page_upper_half(uint32_t code_page);
