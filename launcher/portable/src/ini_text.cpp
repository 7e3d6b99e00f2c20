#include "launcher/ini_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/ansi.h"

namespace {

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }
bool line_break(char16_t c) { return c == u'\r' || c == u'\n'; }
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

size_t length_of(const char16_t* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// [begin, end) of a line without its break; `next` is where the next line starts.
struct Line {
  size_t begin, end, next;
};

// The line at `at` of `count` units (bytes or UTF-16 units): CR LF, LF or CR end a line.
template <typename Unit>
Line line_of(const Unit* units, size_t count, size_t at) {
  Line line = {at, at, at};
  while (line.end < count && !line_break(units[line.end])) ++line.end;
  line.next = line.end;
  if (line.next < count && units[line.next] == u'\r') ++line.next;
  if (line.next < count && units[line.next] == u'\n' && (line.next == line.end || units[line.end] == u'\r'))
    ++line.next;
  return line;
}

Line line_at(const IniText& t, size_t at) { return line_of(t.units, t.length, at); }

void trim(const IniText& t, size_t* begin, size_t* end) {
  while (*begin < *end && blank(t.units[*begin])) ++*begin;
  while (*end > *begin && blank(t.units[*end - 1])) --*end;
}

bool same_name(const IniText& t, size_t begin, size_t end, const char16_t* name) {
  const size_t n = length_of(name);
  if (end - begin != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (fold(t.units[begin + i]) != fold(name[i])) return false;
  }
  return true;
}

// What a line is: a header with its name, a key with its name and value, or nothing.
enum LineKind { kOther, kHeader, kKey };
struct Parsed {
  LineKind kind;
  size_t name_begin, name_end;    // section or key name, trimmed
  size_t value_begin, value_end;  // a key's value, trimmed (quotes included)
};

Parsed parse(const IniText& t, const Line& line) {
  Parsed p = {kOther, 0, 0, 0, 0};
  size_t begin = line.begin, end = line.end;
  trim(t, &begin, &end);
  if (begin == end || t.units[begin] == u';') return p;
  if (t.units[begin] == u'[') {
    size_t close = end;
    while (close > begin && t.units[close - 1] != u']') --close;
    if (close == begin) return p;  // no ']': no header
    p.kind = kHeader;
    p.name_begin = begin + 1;
    p.name_end = close - 1;
    trim(t, &p.name_begin, &p.name_end);
    return p;
  }
  size_t equals = begin;
  while (equals < end && t.units[equals] != u'=') ++equals;
  if (equals == end) return p;
  p.name_begin = begin;
  p.name_end = equals;
  trim(t, &p.name_begin, &p.name_end);
  if (p.name_begin == p.name_end) return p;
  p.kind = kKey;
  p.value_begin = equals + 1;
  p.value_end = end;
  trim(t, &p.value_begin, &p.value_end);
  return p;
}

// Where a section and a key are: the section's header was found (`section`), the key's line
// (`key`), and where a new key of the section goes (`insert`, after its last line that is not
// blank; `needs_break` when that line ends the text without a break).
struct Place {
  bool section = false, key = false, needs_break = false;
  Line key_line = {};
  Parsed key_parsed = {};
  size_t insert = 0;
};

Place locate(const IniText& t, const char16_t* section, const char16_t* key) {
  Place place;
  bool inside = false;
  for (size_t at = 0; at < t.length;) {
    const Line line = line_at(t, at);
    const Parsed p = parse(t, line);
    if (p.kind == kHeader) {
      if (inside) break;  // the first section of the name ends here
      if (same_name(t, p.name_begin, p.name_end, section)) {
        inside = place.section = true;
        place.insert = line.next;
        place.needs_break = line.next == line.end;
      }
    } else if (inside) {
      size_t b = line.begin, e = line.end;
      trim(t, &b, &e);
      if (b != e) {
        place.insert = line.next;
        place.needs_break = line.next == line.end;
      }
      if (!place.key && p.kind == kKey && key && same_name(t, p.name_begin, p.name_end, key)) {
        place.key = true;
        place.key_line = line;
        place.key_parsed = p;
      }
    }
    at = line.next;
  }
  return place;
}

int reserve(IniText* t, size_t length) {
  if (length <= t->capacity) return 1;
  size_t capacity = t->capacity ? t->capacity : 256;
  while (capacity < length) capacity *= 2;
  auto* units = static_cast<char16_t*>(std::realloc(t->units, capacity * sizeof(char16_t)));
  if (!units) return 0;
  t->units = units;
  t->capacity = capacity;
  return 1;
}

// Replaces units [begin, end) with `count` units.
int splice(IniText* t, size_t begin, size_t end, const char16_t* units, size_t count) {
  const size_t length = t->length - (end - begin) + count;
  if (!reserve(t, length)) return 0;
  std::memmove(t->units + begin + count, t->units + end, (t->length - end) * sizeof(char16_t));
  if (count) std::memcpy(t->units + begin, units, count * sizeof(char16_t));
  t->length = length;
  return 1;
}

// A growing run of units for a new line; `ok` turns false when memory runs out.
struct Units {
  char16_t* data = nullptr;
  size_t length = 0, capacity = 0;
  bool ok = true;
  ~Units() { std::free(data); }
  void add(const char16_t* s, size_t n) {
    if (!ok) return;
    if (length + n > capacity) {
      size_t c = capacity ? capacity * 2 : 64;
      while (c < length + n) c *= 2;
      auto* grown = static_cast<char16_t*>(std::realloc(data, c * sizeof(char16_t)));
      if (!grown) {
        ok = false;
        return;
      }
      data = grown;
      capacity = c;
    }
    std::memcpy(data + length, s, n * sizeof(char16_t));
    length += n;
  }
  void add(const char16_t* s) { add(s, length_of(s)); }
};

// A value up to its first line break.
size_t value_length(const char16_t* value) {
  size_t n = 0;
  while (value[n] && !line_break(value[n])) ++n;
  return n;
}

bool same_units(const IniText& t, size_t begin, size_t end, const char16_t* s, size_t n) {
  return end - begin == n && (n == 0 || std::memcmp(t.units + begin, s, n * sizeof(char16_t)) == 0);
}

// The code point of the strict UTF-8 sequence at b[i] (no overlong forms, surrogates or values
// past U+10FFFF) and its length in `*length`; -1 when none starts there.
int32_t utf8_code_point(const uint8_t* b, size_t size, size_t i, size_t* length) {
  const uint8_t c = b[i];
  uint32_t cp = 0;
  size_t more = 0;
  if (c < 0x80) cp = c;
  else if (c >= 0xC2 && c <= 0xDF) cp = c & 0x1F, more = 1;
  else if (c >= 0xE0 && c <= 0xEF) cp = c & 0x0F, more = 2;
  else if (c >= 0xF0 && c <= 0xF4) cp = c & 0x07, more = 3;
  else return -1;
  for (size_t k = 1; k <= more; ++k) {
    if (i + k >= size || (b[i + k] & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b[i + k] & 0x3F);
  }
  if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
    return -1;
  *length = more + 1;
  return static_cast<int32_t>(cp);
}

// Appends the UTF-8 line [begin, end) as units; 0 (nothing appended) when it is no strict UTF-8
// or holds a NUL, which no INI text does.
bool append_utf8_line(IniText* t, const uint8_t* b, size_t begin, size_t end) {
  const size_t start = t->length;
  for (size_t i = begin; i < end;) {
    size_t length = 0;
    int32_t cp = utf8_code_point(b, end, i, &length);
    if (cp <= 0) {
      t->length = start;
      return false;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      t->units[t->length++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      t->units[t->length++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      t->units[t->length++] = static_cast<char16_t>(cp);
    }
    i += length;
  }
  return true;
}

// The name of a line's key (before its '=', blanks left out) when it is printable ASCII that
// fits, else empty; a header's name the same way.
template <typename Unit>
void line_name(const Unit* units, size_t begin, size_t end, char16_t (&name)[kIniNameSize]) {
  name[0] = 0;
  while (begin < end && blank(units[begin])) ++begin;
  size_t stop = begin;
  while (stop < end && units[stop] != '=') ++stop;
  if (stop == end) return;
  while (stop > begin && blank(units[stop - 1])) --stop;
  if (stop == begin || stop - begin >= kIniNameSize) return;
  for (size_t i = begin; i < stop; ++i)
    if (units[i] < 0x20 || units[i] > 0x7E) return;
  for (size_t i = begin; i < stop; ++i) name[i - begin] = static_cast<char16_t>(units[i]);
  name[stop - begin] = 0;
}

// Counts what decoding finds, line by line.
struct Tally {
  IniDecodeReport* report;
  uint32_t line = 0;
  uint32_t good = 0;  // lines with more than blanks that decoded
  uint32_t ansi = 0;  // lines read in the ANSI code page
  uint32_t bad = 0;
  void bad_line(const char16_t (&name)[kIniNameSize]) {
    if (report && bad < kIniBadLinesKept) {
      report->bad[bad].line = line;
      std::memcpy(report->bad[bad].name, name, sizeof name);
    }
    ++bad;
  }
};

bool blank_units(const char16_t* units, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i)
    if (!blank(units[i])) return false;
  return true;
}

// A character that no line of text holds: the C0 controls but the tab, DEL and the C1 controls
// (what a byte that the code page leaves undefined reads as).
bool control(char16_t c) { return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F); }

// Appends the line [begin, end) read in the ANSI code page; 0 (nothing appended) when it does not
// convert or holds a control character, as bytes that are no text in that page do. The text has
// room for one unit per byte.
bool append_ansi_line(IniText* t, const uint8_t* b, size_t begin, size_t end) {
  size_t n = 0;
  if (!platform_ansi_to_utf16(b + begin, end - begin, t->units + t->length, t->capacity - t->length, &n)) return false;
  for (size_t i = 0; i < n; ++i)
    if (control(t->units[t->length + i])) return false;
  t->length += n;
  return true;
}

bool ascii(const uint8_t* b, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i)
    if (b[i] >= 0x80) return false;
  return true;
}

// How the lines of 8-bit bytes are read: UTF-8 alone (after its mark), UTF-8 or else the ANSI
// code page (no mark), or the ANSI code page alone.
enum Reading { kUtf8Only, kUtf8ThenAnsi, kAnsiOnly };

// 8-bit bytes line by line: a line that does not decode is left out with its break.
int decode_8bit_lines(IniText* t, const uint8_t* b, size_t size, Reading reading, Tally* tally) {
  if (!reserve(t, size)) return 0;
  for (size_t at = 0; at < size;) {
    const Line line = line_of(b, size, at);
    const size_t end = line.end, next = line.next;
    ++tally->line;
    const size_t start = t->length;
    bool read = reading != kAnsiOnly && append_utf8_line(t, b, at, end);
    if (!read && reading != kUtf8Only && append_ansi_line(t, b, at, end)) {
      read = true;
      if (!ascii(b, at, end)) ++tally->ansi;
    }
    if (read) {
      if (!blank_units(t->units, start, t->length)) ++tally->good;
      for (size_t i = end; i < next; ++i) t->units[t->length++] = b[i];
    } else {
      char16_t name[kIniNameSize];
      line_name(b, at, end, name);
      tally->bad_line(name);
    }
    at = next;
  }
  return 1;
}

// UTF-16 units (`swap` for big-endian) line by line: a line that holds a NUL is left out. A lone
// surrogate stays, as the profile functions keep it.
int decode_utf16_lines(IniText* t, const uint8_t* b, size_t size, bool swap, Tally* tally) {
  const size_t count = size / 2;  // an odd last byte is no unit
  if (!reserve(t, count)) return 0;
  char16_t* units = t->units;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t first = b[2 * i], second = b[2 * i + 1];
    units[i] = static_cast<char16_t>(swap ? first << 8 | second : second << 8 | first);
  }
  size_t kept = 0;
  for (size_t at = 0; at < count;) {
    const Line line = line_of(units, count, at);
    const size_t end = line.end, next = line.next;
    ++tally->line;
    bool nul = false;
    for (size_t i = at; i < end; ++i) nul = nul || units[i] == 0;
    if (nul) {
      char16_t name[kIniNameSize];
      line_name(units, at, end, name);
      tally->bad_line(name);
    } else {
      if (!blank_units(units, at, end)) ++tally->good;
      std::memmove(units + kept, units + at, (next - at) * sizeof(char16_t));
      kept += next - at;
    }
    at = next;
  }
  t->length = kept;
  return 1;
}

// UTF-16 without a mark shows in its NUL bytes: the high byte of every ASCII character (an INI
// file's names, brackets, signs and line breaks), so in one place of each pair (odd offsets for
// little-endian) for at least a quarter of the units, and seldom in the other.
uint32_t unmarked_utf16(const uint8_t* b, size_t size) {
  size_t zero[2] = {0, 0};
  for (size_t i = 0; i < size; ++i) zero[i & 1] += b[i] == 0;
  const size_t units = size / 2;
  if (zero[1] * 4 >= units && zero[1] > 0 && zero[0] * 4 <= zero[1]) return kIniUtf16Le;
  if (zero[0] * 4 >= units && zero[0] > 0 && zero[1] * 4 <= zero[0]) return kIniUtf16Be;
  return kIniUtf8;
}

// Decodes the bytes as ini_text_decode says; `unmarked` is how 8-bit bytes without a mark are
// read.
int decode_bytes(IniText* t, const uint8_t* bytes, size_t size, Reading unmarked, IniDecodeReport* report) {
  if (report) *report = {};
  if (!t) return 0;
  t->length = 0;
  if (!bytes) size = 0;
  uint32_t encoding = kIniUtf8;
  size_t skip = 0;
  Reading reading = unmarked;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) encoding = kIniUtf16Le, skip = 2;
  else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) encoding = kIniUtf16Be, skip = 2;
  else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3, reading = kUtf8Only;
  else encoding = unmarked_utf16(bytes, size);
  Tally tally{report};
  const int done = encoding == kIniUtf8 ? decode_8bit_lines(t, bytes + skip, size - skip, reading, &tally)
                                        : decode_utf16_lines(t, bytes + skip, size - skip, encoding == kIniUtf16Be, &tally);
  if (!done) return 0;
  if (report) {
    report->encoding = encoding;
    report->code_page = platform_ansi_code_page();
    report->good_lines = tally.good;
    report->ansi_lines = tally.ansi;
    report->bad_lines = tally.bad;
  }
  return 1;
}

}  // namespace

void ini_text_init(IniText* text) {
  if (text) *text = {nullptr, 0, 0};
}

void ini_text_free(IniText* text) {
  if (!text) return;
  std::free(text->units);
  ini_text_init(text);
}

int ini_text_decode(IniText* t, const uint8_t* bytes, size_t size, IniDecodeReport* report) {
  return decode_bytes(t, bytes, size, kUtf8ThenAnsi, report);
}

int ini_text_decode_legacy(IniText* t, const uint8_t* bytes, size_t size, IniDecodeReport* report) {
  IniDecodeReport found;
  if (!decode_bytes(t, bytes, size, kUtf8ThenAnsi, &found)) return 0;
  // The old program wrote the whole file in its code page: a line that needed it says so for
  // every line (a line of ANSI text can happen to be UTF-8 too).
  if (found.ansi_lines) return decode_bytes(t, bytes, size, kAnsiOnly, report);
  if (report) *report = found;
  return 1;
}

int ini_text_encode(const IniText* t, uint8_t** bytes, size_t* size) {
  if (!t || !bytes || !size) return 0;
  const size_t n = 2 + 2 * t->length;
  auto* out = static_cast<uint8_t*>(std::malloc(n));
  if (!out) return 0;
  out[0] = 0xFF;
  out[1] = 0xFE;
  for (size_t i = 0; i < t->length; ++i) {
    out[2 + 2 * i] = static_cast<uint8_t>(t->units[i]);
    out[3 + 2 * i] = static_cast<uint8_t>(t->units[i] >> 8);
  }
  *bytes = out;
  *size = n;
  return 1;
}

int ini_text_find(const IniText* t, const char16_t* section, const char16_t* key, size_t* begin, size_t* end) {
  if (!t || !section || !key) return 0;
  const Place place = locate(*t, section, key);
  if (!place.key) return 0;
  size_t b = place.key_parsed.value_begin, e = place.key_parsed.value_end;
  if (e - b >= 2 && (t->units[b] == u'"' || t->units[b] == u'\'') && t->units[e - 1] == t->units[b]) ++b, --e;
  if (begin) *begin = b;
  if (end) *end = e;
  return 1;
}

int ini_text_set(IniText* t, const char16_t* section, const char16_t* key, const char16_t* value, int* changed) {
  if (changed) *changed = 0;
  if (!t || !section || !key || !section[0] || !key[0]) return 0;
  const Place place = locate(*t, section, key);
  if (!value) {
    if (!place.key) return 1;
    if (!splice(t, place.key_line.begin, place.key_line.next, nullptr, 0)) return 0;
    if (changed) *changed = 1;
    return 1;
  }
  const size_t n = value_length(value);
  if (place.key) {
    const Parsed& p = place.key_parsed;
    if (same_units(*t, p.value_begin, p.value_end, value, n)) return 1;
    if (!splice(t, p.value_begin, p.value_end, value, n)) return 0;
    if (changed) *changed = 1;
    return 1;
  }
  Units line;
  size_t at = place.insert;
  if (!place.section) {
    at = t->length;
    if (t->length && !line_break(t->units[t->length - 1])) line.add(u"\r\n");
    line.add(u"[");
    line.add(section);
    line.add(u"]\r\n");
  } else if (place.needs_break) {
    line.add(u"\r\n");
  }
  line.add(key);
  line.add(u"=");
  line.add(value, n);
  line.add(u"\r\n");
  if (!line.ok || !splice(t, at, at, line.data, line.length)) return 0;
  if (changed) *changed = 1;
  return 1;
}

int32_t ini_text_to_int(const char16_t* s, size_t length) {
  size_t i = 0;
  while (i < length && s[i] <= u' ') ++i;
  bool minus = false;
  if (i < length && (s[i] == u'+' || s[i] == u'-')) minus = s[i++] == u'-';
  uint32_t base = 10;
  if (i + 1 < length && s[i] == u'0') {
    const char16_t p = s[i + 1];
    base = p == u'x' ? 16 : p == u'o' ? 8 : p == u'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  constexpr uint64_t kBeyond = 0x80000001ull;  // past every 32-bit value either way
  uint64_t total = 0;
  for (; i < length; ++i) {
    const char16_t c = s[i];
    uint32_t digit = 99;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'A' && c <= u'Z') digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'z') digit = c - u'a' + 10;
    if (digit >= base) break;
    total = total * base + digit;
    if (total > kBeyond) total = kBeyond;
  }
  if (minus) return total >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(total);
  return total > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(total);
}
