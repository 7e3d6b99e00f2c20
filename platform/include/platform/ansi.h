// Text in the system's ANSI code page, as the Windows profile functions write an INI file that
// has no byte-order mark. The Win32 backend reads the system's page (GetACP) with the system's
// conversion; the POSIX backend has no system page and reads its own tables, Western European
// 1252 (until another page is stated) and Cyrillic 1251. Tests state the page on either backend.
#pragma once
#include <cstddef>
#include <cstdint>

// The code page that ANSI text is read in now.
uint32_t platform_ansi_code_page();

// Reads ANSI text in `code_page` from now on; 0 goes back to the system's page. 0 (and nothing
// changed) for a page that this backend cannot read.
int platform_ansi_state_code_page(uint32_t code_page);

// Converts `size` bytes of ANSI text into `cap` UTF-16 units at `out` (no terminator added; a
// single-byte page gives one unit per byte, a multi-byte page no more units than bytes). A byte
// that the page leaves undefined gives the control character of its own value, as the system's
// conversion does. 1 with the unit count in `*written`; 0 when a sequence is invalid in the page
// or the units do not fit.
int platform_ansi_to_utf16(const uint8_t* bytes, size_t size, char16_t* out, size_t cap, size_t* written);
