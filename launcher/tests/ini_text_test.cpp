// The text of an INI file: which lines hold which keys, a malformed line costing only itself,
// changes that keep every other byte, the encodings read and written, and numbers clamped.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "launcher/ini_text.h"
#include "platform/ansi.h"
#include "settings_fixture.h"

namespace {

// Builds an IniText from file bytes through the decoder, so the tests start from what a real file
// would give. It owns the decoded text and frees it at the end of its scope; pass it by reference,
// since a copy would free the same text twice.
struct Text {
  IniText t;
  explicit Text(const std::u16string& units) {
    ini_text_init(&t);
    std::string bytes = utf16_file_bytes(units);
    // EXPECT and not ASSERT, because a fatal check returns from its function, which a constructor
    // does not allow.
    EXPECT_EQ(ini_text_decode(&t, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 1);
  }
  ~Text() { ini_text_free(&t); }
  std::u16string units() const { return std::u16string(t.units, t.units + t.length); }
  // Keeps a missing key apart from an empty value: nullopt for the first, an empty string for the
  // second. The offsets count UTF-16 units and the end is exclusive.
  std::optional<std::u16string> find(const char16_t* section, const char16_t* key) const {
    size_t begin = 0, end = 0;
    if (!ini_text_find(&t, section, key, &begin, &end)) return std::nullopt;
    return std::u16string(t.units + begin, t.units + end);
  }
};

// The first section of a name and the first key in it win, even when a later section of the same
// name has the key. A header without its bracket opens no section, so in "[S]\n[T\nK=2" the key
// still belongs to S. Quotes come off when they form a pair, and a lone one belongs to the value.
TEST(IniText, WhichLinesHoldWhichKeys) {
  const std::u16string lone_high(1, char16_t(0xD800));
  struct Case {
    const char* what;
    std::u16string text;
    const char16_t* section;
    const char16_t* key;
    std::optional<std::u16string> value;
  } cases[] = {
      {"a key", u"[S]\nK=v", u"S", u"K", u"v"},
      {"names without case", u"[general]\nintegerscale=2", u"General", u"IntegerScale", u"2"},
      {"blanks around names and value", u"[ S ]\r\n  K\t=  v w  \r\n", u"S", u"K", u"v w"},
      {"double quotes", u"[S]\nK=\"a b\"", u"S", u"K", u"a b"},
      {"single quotes", u"[S]\nK='x'", u"S", u"K", u"x"},
      {"a lone quote stays", u"[S]\nK=\"a", u"S", u"K", u"\"a"},
      {"an empty value", u"[S]\nK=", u"S", u"K", u""},
      {"an equals sign in the value", u"[S]\nK=a=b", u"S", u"K", u"a=b"},
      {"CR line ends", u"[S]\rA=1\rK=2\r", u"S", u"K", u"2"},
      {"the key of another section", u"[S]\nA=1\n[T]\nK=2", u"S", u"K", std::nullopt},
      {"a key before any section", u"K=1\n[S]\nA=2", u"S", u"K", std::nullopt},
      {"the first key of a name", u"[S]\nK=1\nk=2", u"S", u"K", u"1"},
      {"the first section of a name", u"[S]\nA=1\n[T]\n[s]\nK=2", u"S", u"K", std::nullopt},
      {"a comment", u"[S]\n;K=1\nK=2", u"S", u"K", u"2"},
      {"a line without '=' costs only itself", u"[S]\nnonsense\nK=2", u"S", u"K", u"2"},
      {"a header without ']' is no header", u"[S]\n[T\nK=2", u"S", u"K", u"2"},
      {"an empty name is no key", u"[S]\n=1\nK=2", u"S", u"K", u"2"},
      {"a lone surrogate in a value", u"[S]\nA=" + lone_high + u"x\nK=2", u"S", u"K", u"2"},
      {"a lone surrogate in a name", u"[S]\n" + lone_high + u"=1\nK=2", u"S", u"K", u"2"},
      {"the value with the lone surrogate", u"[S]\nA=" + lone_high + u"x\nK=2", u"S", u"A", lone_high + u"x"},
      {"a lone surrogate in a header", u"[S" + lone_high + u"]\nK=1\n[S]\nK=2", u"S", u"K", u"2"},
  };
  for (const Case& c : cases) {
    const Text t(c.text);
    EXPECT_EQ(t.find(c.section, c.key), c.value) << c.what;
  }
}

// A new key goes after the last line of its section that is not blank, and so before the blank
// line that separates the next section. Added lines end in CR LF even in a file that uses LF,
// while existing breaks stay. A value stops at its first line break, so "x\r\n[ROM]\r\nPath=y"
// stores x and cannot add a section.
TEST(IniText, ChangesKeepEveryOtherByte) {
  struct Case {
    const char* what;
    std::u16string before;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;  // null deletes
    std::u16string after;
    int changed;
  } cases[] = {
      {"a value in place", u"; c\r\n[S]\r\nA = 1 \r\nB=2\r\n", u"S", u"A", u"15", u"; c\r\n[S]\r\nA = 15 \r\nB=2\r\n", 1},
      {"the same value", u"[S]\nA=1\n", u"S", u"a", u"1", u"[S]\nA=1\n", 0},
      {"a quoted value", u"[S]\nA=\"x\"\n", u"S", u"A", u"y", u"[S]\nA=y\n", 1},
      {"a new key after the section's last line", u"[S]\r\nA=1\r\n\r\n[T]\r\n", u"S", u"B", u"2",
       u"[S]\r\nA=1\r\nB=2\r\n\r\n[T]\r\n", 1},
      {"a new key in an empty section", u"[S]\n[T]\n", u"S", u"B", u"2", u"[S]\nB=2\r\n[T]\n", 1},
      {"a new key after a last line without its break", u"[S]\r\nA=1", u"S", u"B", u"2", u"[S]\r\nA=1\r\nB=2\r\n", 1},
      {"a new section", u"[S]\r\nA=1", u"T", u"B", u"2", u"[S]\r\nA=1\r\n[T]\r\nB=2\r\n", 1},
      {"a new file", u"", u"T", u"B", u"", u"[T]\r\nB=\r\n", 1},
      {"a value cut at its line break", u"", u"S", u"A", u"x\r\n[ROM]\r\nPath=y", u"[S]\r\nA=x\r\n", 1},
      {"a deleted key", u"[S]\r\nA=1\r\nB=2\r\n", u"S", u"a", nullptr, u"[S]\r\nB=2\r\n", 1},
      {"a deleted last line", u"[S]\r\nA=1", u"S", u"A", nullptr, u"[S]\r\n", 1},
      {"a missing key deleted", u"[S]\r\nA=1\r\n", u"S", u"B", nullptr, u"[S]\r\nA=1\r\n", 0},
      {"the key of the first section", u"[S]\nA=1\n[S]\nA=2\n", u"S", u"A", u"3", u"[S]\nA=3\n[S]\nA=2\n", 1},
  };
  for (const Case& c : cases) {
    Text t(c.before);
    // Starts at -1, so the expected 0 of an unchanged text has to be written by the call.
    int changed = -1;
    // The return value reports success and not a change: setting the same value or deleting a
    // missing key also gives 1.
    EXPECT_EQ(ini_text_set(&t.t, c.section, c.key, c.value, &changed), 1) << c.what;
    EXPECT_EQ(t.units(), c.after) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
  }
  Text t(u"");
  // An empty section name or a null key is refused. The last argument is null here, as a caller
  // may leave out the change flag.
  EXPECT_EQ(ini_text_set(&t.t, u"", u"K", u"1", nullptr), 0);
  EXPECT_EQ(ini_text_set(&t.t, u"S", nullptr, u"1", nullptr), 0);
}

// The bytes as UTF-16 units in either order, without a mark.
std::string utf16_bytes(const std::u16string& text, bool big_endian) {
  std::string bytes;
  for (char16_t c : text) {
    // Split by value and not by memory layout, so the result does not depend on the byte order of
    // the machine.
    const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// Holds its own copy of the units, so it stays valid after decoded has freed the IniText.
struct Decoded {
  std::u16string units;
  IniDecodeReport report;
};

Decoded decoded(const std::string& bytes) {
  IniText t;
  ini_text_init(&t);
  Decoded d;
  EXPECT_EQ(ini_text_decode(&t, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &d.report), 1);
  // The copy has to be made before the free below.
  d.units.assign(t.units, t.units + t.length);
  ini_text_free(&t);
  return d;
}

// Every encoding an editor saves, 8-bit lines read in the ANSI code page, and lines that do not
// decode: each such line is left out with its break (and named when its key's name can be read),
// however many of them there are.
TEST(IniText, FilesAreReadLineByLineInTheirEncodingAndWrittenAsUtf16) {
  // Fixes the ANSI code page, so the 8-bit cases give the same result on machines with another
  // system setting.
  ASSERT_EQ(platform_ansi_state_code_page(1252), 1);
  // Four lines with mixed breaks, a letter of two UTF-8 bytes and a character that needs a
  // surrogate pair in UTF-16 and four bytes in UTF-8.
  const std::u16string text = u"[ROM]\r\nPath=C:\\Jeux\\caf\u00E9\U0001F600.sfc\r\n[Audio]\nVolumePercent=77\n";
  const std::string utf8 = "[ROM]\r\nPath=C:\\Jeux\\caf\xC3\xA9\xF0\x9F\x98\x80.sfc\r\n[Audio]\nVolumePercent=77\n";
  // The path in 1252, with letters of $80-$9F: a dash and the ligature.
  const std::string ansi_path = "Path=C:\\Spiele\\\xDCn\xEF" "c\xF8" "d\xE9 \x96 \x8Cuvre\\game.sfc";
  const std::u16string path_read = u"Path=C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc";
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
    // The good lines include the ANSI ones: three lines with one of them ANSI give 3 and 1. A
    // break at the end of the file does not start another line.
    uint32_t encoding, good, ansi, bad_lines;
    // Line numbers count from 1 in the file as it was read, with the dropped lines included.
    uint32_t first_bad;
    const char16_t* first_name;
  } cases[] = {
      {"UTF-16 LE with its mark", "\xFF\xFE" + utf16_bytes(text, false), text, kIniUtf16Le, 4, 0, 0, 0, u""},
      {"UTF-16 BE with its mark", "\xFE\xFF" + utf16_bytes(text, true), text, kIniUtf16Be, 4, 0, 0, 0, u""},
      {"UTF-16 LE without a mark", utf16_bytes(text, false), text, kIniUtf16Le, 4, 0, 0, 0, u""},
      {"UTF-16 BE without a mark", utf16_bytes(text, true), text, kIniUtf16Be, 4, 0, 0, 0, u""},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, text, kIniUtf8, 4, 0, 0, 0, u""},
      {"UTF-8 without a mark", utf8, text, kIniUtf8, 4, 0, 0, 0, u""},
      {"an ANSI line among UTF-8 ones", "[ROM]\r\n" + ansi_path + "\r\nName=caf\xC3\xA9\r\n",
       u"[ROM]\r\n" + path_read + u"\r\nName=caf\u00E9\r\n", kIniUtf8, 3, 1, 0, 0, u""},
      {"ANSI text alone", "K=\xE9t\xE9", u"K=\u00E9t\u00E9", kIniUtf8, 1, 1, 0, 0, u""},
      {"a control character in the ANSI reading", "[S]\nK=\xE9\x01\nA=1", u"[S]\nA=1", kIniUtf8, 2, 0, 1, 2, u"K"},
      {"a byte 1252 leaves undefined", "[S]\nK=\xE9\x81\nA=1", u"[S]\nA=1", kIniUtf8, 2, 0, 1, 2, u"K"},
      {"after the UTF-8 mark an 8-bit line is no text", "\xEF\xBB\xBF[S]\nName = Jos\xE9\nA=1", u"[S]\nA=1", kIniUtf8, 2,
       0, 1, 2, u"Name"},
      {"an encoded surrogate is no UTF-8", "\xEF\xBB\xBF[S]\nK=\xED\xA0\x80\nA=1", u"[S]\nA=1", kIniUtf8, 2, 0, 1, 2,
       u"K"},
      {"a last line cut in a UTF-8 sequence", "\xEF\xBB\xBF[S]\nA=1\nK=\xC3", u"[S]\nA=1\n", kIniUtf8, 2, 0, 1, 3, u"K"},
      {"a NUL in a UTF-8 line", std::string("[S]\nK=1\0\nA=1", 12), u"[S]\nA=1", kIniUtf8, 2, 0, 1, 2, u"K"},
      {"a NUL unit in a UTF-16 line", "\xFF\xFE" + utf16_bytes(std::u16string(u"[S]\r\nK=1\0\r\nA=1", 14), false),
       u"[S]\r\nA=1", kIniUtf16Le, 2, 0, 1, 2, u"K"},
      {"more bad lines than good keep the good", std::string("[S]\nA=1\nB=\0\nCC=\0\nD=\0\n", 21), u"[S]\nA=1\n",
       kIniUtf8, 2, 0, 3, 3, u"B"},
      {"an odd last byte is no unit", std::string("\xFF\xFE" "A\0B", 5), u"A", kIniUtf16Le, 1, 0, 0, 0, u""},
      {"nothing", "", u"", kIniUtf8, 0, 0, 0, 0, u""},
  };
  // The fallback to the ANSI page works per line and needs a file without a mark: "Jos\xE9" is
  // read without one, but dropped after the UTF-8 mark. In the UTF-8 cases a NUL drops its line
  // and leaves the next one alone. The strings with a NUL give their length, or they would end at
  // it.
  for (const Case& c : cases) {
    const Decoded d = decoded(c.bytes);
    EXPECT_EQ(d.units, c.units) << c.what;
    EXPECT_EQ(d.report.encoding, c.encoding) << c.what;
    EXPECT_EQ(d.report.good_lines, c.good) << c.what;
    EXPECT_EQ(d.report.ansi_lines, c.ansi) << c.what;
    EXPECT_EQ(d.report.bad_lines, c.bad_lines) << c.what;
    // The first bad entry is read just when there is one.
    if (c.bad_lines) {
      EXPECT_EQ(d.report.bad[0].line, c.first_bad) << c.what;
      EXPECT_EQ(std::u16string(d.report.bad[0].name), c.first_name) << c.what;
    }
  }

  // Random bytes are no text in any reading: nearly every line is left out.
  std::string random(4096, '\0');
  // A fixed seed and xorshift steps give the same bytes in each run, so a failure can be repeated.
  uint32_t x = 12345;
  for (char& c : random) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  random[0] = 'Q';  // no byte-order mark
  const Decoded noise = decoded(random);
  EXPECT_EQ(noise.report.encoding, kIniUtf8);
  EXPECT_GT(noise.report.bad_lines, 10u);
  // Fewer than one good line for every four bad ones. Short runs of random bytes may still be
  // readable by chance, so zero cannot be asked for.
  EXPECT_LT(noise.report.good_lines * 4, noise.report.bad_lines);
  // Undoes the setting from the start of the test, so that later tests do not run with 1252.
  platform_ansi_state_code_page(0);

  Text t(u"[S]\r\nK=\u00E9\U0001F600\r\n");
  uint8_t* bytes = nullptr;
  size_t size = 0;
  // The encoder hands over a buffer that the caller releases with std::free, after the copy below
  // is made.
  ASSERT_EQ(ini_text_encode(&t.t, &bytes, &size), 1);
  const std::string written(reinterpret_cast<char*>(bytes), size);
  std::free(bytes);
  EXPECT_EQ(written, utf16_file_bytes(u"[S]\r\nK=\u00E9\U0001F600\r\n"));
}

// A legacy file is in one code page: once a line needs the ANSI reading, so does every line, even
// one that happens to be UTF-8 as well; a file that is UTF-8 throughout stays UTF-8.
TEST(IniText, ALegacyFileIsReadInOneCodePage) {
  ASSERT_EQ(platform_ansi_state_code_page(1252), 1);
  struct Case {
    const char* what;
    std::string bytes;
    // The bytes $C3 $A9 show the difference: read line by line they are UTF-8 and give U+00E9, but
    // in a legacy file whose second line needs 1252 they give the two letters U+00C3 and U+00A9.
    std::u16string legacy, settings;  // as a legacy file, as settings.ini
  } cases[] = {
      {"ANSI with a line that is UTF-8 too", "A=\xC3\xA9\r\nB=\xE9\x96", u"A=\u00C3\u00A9\r\nB=\u00E9\u2013",
       u"A=\u00E9\r\nB=\u00E9\u2013"},
      {"UTF-8 throughout", "A=\xC3\xA9\r\nB=\xE2\x80\x93", u"A=\u00E9\r\nB=\u2013", u"A=\u00E9\r\nB=\u2013"},
  };
  for (const Case& c : cases) {
    IniText t;
    ini_text_init(&t);
    IniDecodeReport report;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    ASSERT_EQ(ini_text_decode_legacy(&t, bytes, c.bytes.size(), &report), 1);
    EXPECT_EQ(std::u16string(t.units, t.units + t.length), c.legacy) << c.what;
    // The fallback to one code page loses no line in either case.
    EXPECT_EQ(report.bad_lines, 0u) << c.what;
    // Decodes into the same IniText again without a reset between; the new text replaces the old
    // one.
    ASSERT_EQ(ini_text_decode(&t, bytes, c.bytes.size()), 1);
    EXPECT_EQ(std::u16string(t.units, t.units + t.length), c.settings) << c.what;
    ini_text_free(&t);
  }
  platform_ansi_state_code_page(0);
}

// Reading stops at the first character that is no digit, so "12abc" is 12 and "abc" is 0. The
// prefixes 0x, 0o and 0b choose the base. Values out of range stop at the nearest limit and do not
// wrap: 4294967296 would wrap to 0 and 0xFFFFFFFF to -1, but both give INT_MAX.
TEST(IniText, NumbersAreReadAsTheProfileFunctionsReadThemButClamped) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"7", 7},           {u"-1", -1},          {u" 12", 12},        {u"12abc", 12},
      {u"abc", 0},         {u"0x10", 16},        {u"+5", 5},          {u"0b101", 5},
      {u"0o17", 15},       {u"2147483647", INT_MAX}, {u"2147483648", INT_MAX}, {u"4294967296", INT_MAX},
      {u"99999999999999999999999", INT_MAX}, {u"-2147483648", INT_MIN}, {u"-2147483649", INT_MIN},
      {u"0xFFFFFFFF", INT_MAX},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    // Takes a pointer and a length, which suits the values that ini_text_find marks inside a
    // larger text.
    EXPECT_EQ(ini_text_to_int(text.data(), text.size()), c.value) << narrow(text);
  }
}

}  // namespace
