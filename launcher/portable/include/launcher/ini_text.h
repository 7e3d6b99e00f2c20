// The text of an INI file in memory: its lines as read, in UTF-16, looked up and changed by
// section and key and written back whole. What no change touches (comments, other sections and
// keys, lines that are no key) stays as it was.
//
// Lines end at CR LF, LF or CR. "[name]" opens a section (a line with '[' but no ']' is no
// header); "key=value" is a key of the section above it; names match without case (ASCII) and,
// like values, lose the blanks around them; a value in matching quotes loses them. The first
// section and the first key of a name count. Any other line is skipped, and costs only itself.
#pragma once
#include <cstddef>
#include <cstdint>

struct IniText {
  char16_t* units;  // malloc'd, `length` units, not terminated
  size_t length;
  size_t capacity;
};

void ini_text_init(IniText* text);
void ini_text_free(IniText* text);

// What the bytes of a file were read as.
constexpr uint32_t kIniUtf8 = 0;
constexpr uint32_t kIniUtf16Le = 1;
constexpr uint32_t kIniUtf16Be = 2;

// A line that did not decode: its number (from 1) and its key's name when that is printable
// ASCII before an '=' (else empty).
constexpr size_t kIniNameSize = 32;
constexpr uint32_t kIniBadLinesKept = 4;
struct IniBadLine {
  uint32_t line;
  char16_t name[kIniNameSize];
};

// What ini_text_decode found: the encoding, the lines that decoded (those with more than blanks),
// the lines read in the ANSI code page (`code_page`) and the lines left out (the first few of
// them).
struct IniDecodeReport {
  uint32_t encoding;
  uint32_t code_page;
  uint32_t good_lines;
  uint32_t ansi_lines;
  uint32_t bad_lines;
  IniBadLine bad[kIniBadLinesKept];
};

// Replaces the text with a file's bytes, line by line: UTF-16 after its byte-order mark in
// either order, UTF-16 without a mark where its NUL bytes show it (the high byte of the ASCII
// characters, in one place of each pair), else UTF-8 with or without its mark; without a mark, a
// line that is no strict UTF-8 is read in the system's ANSI code page (platform/ansi.h), as the
// profile functions write such a file. A line that does not decode (no strict UTF-8 after the
// mark, a NUL in it, or control characters in its ANSI reading) is left out with its break and
// costs only itself, however many others do. `report`, when given, says what was found. 0 when
// out of memory.
int ini_text_decode(IniText* text, const uint8_t* bytes, size_t size, IniDecodeReport* report = nullptr);
// The same for the legacy files, which the old program wrote in the ANSI code page: a file
// without a mark that has any line past ASCII that is no UTF-8 is read in that page whole.
int ini_text_decode_legacy(IniText* text, const uint8_t* bytes, size_t size, IniDecodeReport* report = nullptr);
// The bytes of the file: the UTF-16 LE byte-order mark and the units. Malloc'd; 0 when out of
// memory.
int ini_text_encode(const IniText* text, uint8_t** bytes, size_t* size);

// The value of a key, as units [begin, end) of the text (quotes and blanks around it left
// out); 0 when the section or key is missing.
int ini_text_find(const IniText* text, const char16_t* section, const char16_t* key, size_t* begin, size_t* end);

// Sets the key's value (a line break in it ends it); a null value deletes the key's line. A new
// key goes after the last line of its section, a new section at the end. *changed (when given)
// is 1 when the text changed. 0 when out of memory (the text is then as it was).
int ini_text_set(IniText* text, const char16_t* section, const char16_t* key, const char16_t* value, int* changed);

// The integer of a value as the profile functions read one: blanks skipped, an optional sign,
// a 0x, 0o or 0b prefix, then digits up to the first other character; a number beyond 32 bits
// is clamped to the nearest of INT32_MIN and INT32_MAX, never wrapped.
int32_t ini_text_to_int(const char16_t* units, size_t length);
