// ANSI text in a stated code page: the letters of $80-$9F, where 1252 and Latin-1 part, and the
// same bytes in Cyrillic 1251; under Windows the tables agree with the system's conversion.
#include <gtest/gtest.h>

#include <string>

#include "code_pages.h"
#include "platform/ansi.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::u16string ansi(const std::string& bytes, size_t cap, int* ok) {
  std::u16string out(cap, u'?');
  size_t written = 99;
  *ok = platform_ansi_to_utf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(), cap, &written);
  out.resize(*ok ? written : 0);
  return out;
}

class AnsiText : public ::testing::Test {
 protected:
  void TearDown() override { platform_ansi_state_code_page(0); }
};

TEST_F(AnsiText, EachStatedPageReadsItsOwnLetters) {
  // The euro sign, Š, Œ, Ž, a dash, a quote, Ÿ, É: bytes where 1252 is not Latin-1 (and 1251 is
  // another alphabet).
  const std::string bytes = "C:\\\x80\x8A\x8C\x8E\x96\x93\x9F\xC9\xFF";
  struct Case {
    uint32_t page;
    std::u16string text;
  } cases[] = {
      {1252, u"C:\\\u20AC\u0160\u0152\u017D\u2013\u201C\u0178\u00C9\u00FF"},
      {1251, u"C:\\\u0402\u0409\u040A\u040B\u2013\u201C\u045F\u0419\u044F"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(platform_ansi_state_code_page(c.page), 1) << c.page;
    EXPECT_EQ(platform_ansi_code_page(), c.page);
    int ok = 0;
    EXPECT_EQ(ansi(bytes, bytes.size(), &ok), c.text) << c.page;
    EXPECT_EQ(ok, 1) << c.page;
    ansi(bytes, bytes.size() - 1, &ok);
    EXPECT_EQ(ok, 0) << c.page << ": the units do not fit";
  }
  // An undefined byte is its own control character, as the system reads it.
  ASSERT_EQ(platform_ansi_state_code_page(1252), 1);
  int ok = 0;
  EXPECT_EQ(ansi("\x81\x90", 2, &ok), u"\u0081\u0090");
  EXPECT_EQ(platform_ansi_state_code_page(12345), 0) << "a page this backend cannot read";
  EXPECT_EQ(platform_ansi_code_page(), 1252u) << "left as it was";
  EXPECT_EQ(ansi("", 0, &ok), u"");
  EXPECT_EQ(ok, 1);
}

#ifdef _WIN32
// The tables, which the POSIX backend reads, are the system's pages byte for byte; and the Win32
// backend goes through the system's conversion, multi-byte pages and the system's own page too.
TEST_F(AnsiText, TheTablesAreTheSystemsPages) {
  for (uint32_t page : {1252u, 1251u}) {
    const char16_t* table = code_page_upper_half(page);
    ASSERT_NE(table, nullptr);
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char byte = static_cast<char>(b);
      wchar_t unit = 0;
      ASSERT_EQ(MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1), 1) << page << " " << b;
      EXPECT_EQ(static_cast<char16_t>(unit), table[b - 0x80]) << page << " byte " << std::hex << b;
    }
  }
  ASSERT_EQ(platform_ansi_state_code_page(932), 1);
  int ok = 0;
  EXPECT_EQ(ansi("\x83\x51\x81\x5B\x83\x80", 6, &ok), u"\u30B2\u30FC\u30E0");
  ansi("\x83", 1, &ok);
  EXPECT_EQ(ok, 0) << "a cut double-byte character";
  ASSERT_EQ(platform_ansi_state_code_page(0), 1);
  EXPECT_EQ(platform_ansi_code_page(), GetACP());
}
#endif

}  // namespace
