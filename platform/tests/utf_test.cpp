/*
 * Checks the conversions between UTF-8 and UTF-16, which return 1, or 0 for input they reject,
 * with an empty string left in the buffer. One table feeds both directions: each row goes to
 * UTF-16, and the valid rows are then taken back to UTF-8. The other tests cover unpaired
 * surrogates, exact buffer limits and null arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"

namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;  // expected result; empty with valid=false
  bool valid;
};

// A hex escape takes in every hex digit after it, so a plain character may follow one only if it
// is not a hex digit: the t in two_byte ends the escape.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "Saves/slot-1", u"Saves/slot-1", true},
    {"empty", "", u"", true},
    {"two_byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
    {"three_byte", "\xE2\x82\xAC", u"\u20AC", true},
    {"four_byte_pair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE", true},
    {"max_scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"overlong_slash", "\xC0\xAF", u"", false},
    {"overlong_three", "\xE0\x80\xAF", u"", false},
    {"encoded_surrogate", "\xED\xA0\x80", u"", false},
    {"above_max", "\xF4\x90\x80\x80", u"", false},
    {"cut_sequence", "ab\xE2\x82", u"", false},
    {"lone_continuation", "\x80", u"", false},
    {"five_byte_lead", "\xF8\x88\x80\x80\x80", u"", false},
};

TEST(Utf8ToUtf16, Table) {
  for (const auto& c : kUtf8Cases) {
    char16_t out[64];
    // 99 matches no row's length, so a conversion that leaves the count unwritten fails the check.
    size_t written = 99;
    const int ok = utf8_to_utf16(c.utf8.c_str(), out, 64, &written);
    EXPECT_EQ(ok, c.valid ? 1 : 0) << c.name;
    if (c.valid) {
      EXPECT_EQ(std::u16string(out), c.utf16) << c.name;
      EXPECT_EQ(written, c.utf16.size()) << c.name;
    } else {
      // In cut_sequence two good letters precede the fault, so output left from them would show
      // here.
      EXPECT_EQ(out[0], 0) << c.name;
      EXPECT_EQ(written, 0u) << c.name;
    }
  }
}

TEST(Utf16ToUtf8, RoundTripsEveryValidCase) {
  for (const auto& c : kUtf8Cases) {
    if (!c.valid) continue;
    char out[64];
    ASSERT_EQ(utf16_to_utf8(c.utf16.c_str(), out, 64, nullptr), 1) << c.name;
    EXPECT_EQ(std::string(out), c.utf8) << c.name;
  }
}

TEST(Utf16ToUtf8, RejectsUnpairedSurrogates) {
  const std::u16string bad[] = {std::u16string(1, char16_t(0xD800)),
                                std::u16string(1, char16_t(0xDC00)),
                                std::u16string{char16_t(0xD83C), u'a'},
                                std::u16string{u'a', char16_t(0xDFFF)}};
  for (const auto& b : bad) {
    // Starts non-empty, so the check below sees whether the failing call cleared it.
    char out[16] = "x";
    EXPECT_EQ(utf16_to_utf8(b.c_str(), out, sizeof out, nullptr), 0);
    EXPECT_EQ(out[0], 0);
  }
}

TEST(UtfConversion, CapacityCountsTheTerminator) {
  char16_t out16[4];
  EXPECT_EQ(utf8_to_utf16("abc", out16, 4, nullptr), 1);
  EXPECT_EQ(utf8_to_utf16("abcd", out16, 4, nullptr), 0);
  EXPECT_EQ(utf8_to_utf16("ab\xF0\x9F\x8E\xAE", out16, 4, nullptr), 0);  // pair needs two units
  char out8[4];
  // Two bytes, one byte and the terminator fill the four; the three-byte character below would
  // need five.
  EXPECT_EQ(utf16_to_utf8(u"\u00E9a", out8, 4, nullptr), 1);
  EXPECT_EQ(utf16_to_utf8(u"\u20ACa", out8, 4, nullptr), 0);
}

TEST(UtfConversion, NullArgumentsFail) {
  char16_t out16[4];
  char out8[4];
  EXPECT_EQ(utf8_to_utf16(nullptr, out16, 4, nullptr), 0);
  EXPECT_EQ(utf8_to_utf16("a", nullptr, 4, nullptr), 0);
  EXPECT_EQ(utf8_to_utf16("a", out16, 0, nullptr), 0);
  EXPECT_EQ(utf16_to_utf8(nullptr, out8, 4, nullptr), 0);
  EXPECT_EQ(utf16_length(nullptr), 0u);
  EXPECT_EQ(utf16_length(u"\u00E9\u20AC"), 2u);
}

}  // namespace
