// The texts and places of the Information, Welcome and 60 FPS notice windows and of the failure
// stop: the log's folder and file name from given time fields, the two reports, the status
// lines, the Welcome size from the work area, both layouts and the notice's position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/info_layout.h"
#include "launcher/info_texts.h"
#include "launcher/paths.h"

namespace {

// Keeps the low byte of each UTF-16 unit, so ASCII text passes unchanged. It serves failure
// messages, and no check compares its result.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Splits at CR LF pairs and nowhere else. A lone CR or LF stays inside its line, so a text with
// the wrong kind of break fails the comparison. The list starts with one empty line: a text
// without breaks gives one entry, and a text that ends in a break gives an empty last entry.
std::vector<std::u16string> lines_of(const char16_t* text) {
  std::vector<std::u16string> lines(1);
  for (const char16_t* p = text; *p; ++p) {
    // p[1] can be read here because p[0] is not the terminator; at worst p[1] is.
    if (p[0] == u'\r' && p[1] == u'\n') {
      lines.emplace_back();
      // Steps over the CR, and the loop's own step then takes the LF.
      ++p;
    } else {
      lines.back() += *p;
    }
  }
  return lines;
}

// A separator is added when the program folder has none at its end, and an existing one is kept as
// it is. "C:/Games/" therefore gives "C:/Games/Logs", with a forward slash counting as a
// separator.
TEST(FailureLog, FolderGetsOneSeparator) {
  struct Case {
    const char16_t* program;
    const char16_t* logs;
  } cases[] = {
      {u"C:\\Games\\Vantorix", u"C:\\Games\\Vantorix\\Logs"},
      {u"C:\\Games\\Vantorix\\", u"C:\\Games\\Vantorix\\Logs"},
      {u"C:/Games/", u"C:/Games/Logs"},
  };
  for (const Case& c : cases) {
    char16_t out[kFrontendPathSize];
    EXPECT_EQ(failure_log_folder(out, kFrontendPathSize, c.program), 1);
    EXPECT_EQ(std::u16string(out), c.logs) << narrow(c.program);
  }
}

// Each field is padded with zeros to a fixed width: four digits for the year, three for the
// milliseconds, two for the rest. The year 987 becomes 0987 and 42 ms becomes 042, so names of one
// folder sort by time.
TEST(FailureLog, FileNameFromTheLocalTimeWithMilliseconds) {
  struct Case {
    FailureTime time;
    const char16_t* name;
  } cases[] = {
      {{2031, 3, 3, 9, 5, 7, 42}, u"C:\\V\\Logs\\Static-Core-Failure-20310303-090507-042.txt"},
      {{2026, 12, 31, 23, 59, 59, 999}, u"C:\\V\\Logs\\Static-Core-Failure-20261231-235959-999.txt"},
      {{987, 1, 2, 0, 0, 0, 0}, u"C:\\V\\Logs\\Static-Core-Failure-09870102-000000-000.txt"},
  };
  for (const Case& c : cases) {
    char16_t out[kFrontendPathSize];
    EXPECT_EQ(failure_log_file(out, kFrontendPathSize, u"C:\\V\\Logs", &c.time), 1);
    EXPECT_EQ(std::u16string(out), c.name);
  }
}

TEST(FailureLog, ANameThatDoesNotFitIsRefused) {
  const FailureTime t = {2031, 3, 3, 9, 5, 7, 42};
  const std::u16string name = u"L\\Static-Core-Failure-20310303-090507-042.txt";
  // The name has 45 units, so this buffer has 46: the terminator counts towards the size passed
  // in.
  std::vector<char16_t> out(name.size() + 1);
  EXPECT_EQ(failure_log_file(out.data(), out.size(), u"L", &t), 1) << "exactly fits";
  EXPECT_EQ(std::u16string(out.data()), name);
  // One unit less, 45, has no room for the terminator, and the call must refuse instead of
  // returning a shortened path.
  EXPECT_EQ(failure_log_file(out.data(), out.size() - 1, u"L", &t), 0);
  // Index 44 is the last unit of the smaller size. The successful call above left the final "t" of
  // the name there, so a zero proves that the refused call wrote a terminator within its limit.
  EXPECT_EQ(out[out.size() - 2], 0) << "terminated";
  // Leaves 20 units after the folder, while the separator and the file name need 44 and the
  // terminator one more.
  const std::u16string long_folder(kFrontendPathSize - 20, u'a');
  char16_t path[kFrontendPathSize];
  EXPECT_EQ(failure_log_file(path, kFrontendPathSize, long_folder.c_str(), &t), 0);
}

// Null, an empty message and bytes that are not UTF-8 get the same fixed sentence. $C0 $AF is an
// overlong form, which UTF-8 forbids, and it costs the whole message, readable " bad" included.
// Valid text is converted: $C3 $A9 becomes the single unit U+00E9.
TEST(FailureTexts, ErrorTextFallsBackWhenEmptyOrUnreadable) {
  struct Case {
    const char* message;
    std::u16string shown;
  } cases[] = {
      {"Unmapped context 00:9000 (m=1 x=1 e=0)", u"Unmapped context 00:9000 (m=1 x=1 e=0)"},
      {"", kNoErrorDescription},
      {nullptr, kNoErrorDescription},
      {"\xC0\xAF bad", kNoErrorDescription},
      {"caf\xC3\xA9", u"caf\u00E9"},
  };
  EXPECT_EQ(std::u16string(kNoErrorDescription), u"The static core stopped without a text description.");
  for (const Case& c : cases) {
    char16_t out[kFailureErrorSize];
    failure_error_text(out, kFailureErrorSize, c.message);
    EXPECT_EQ(std::u16string(out), c.shown) << (c.message ? c.message : "(null)");
  }
}

TEST(FailureTexts, StatusWithAndWithoutALog) {
  char16_t out[kFailureStatusSize];
  failure_status_text(out, kFailureStatusSize, u"C:\\V\\Logs\\x.txt");
  EXPECT_EQ(std::u16string(out), u"Static core stopped fail-closed. Diagnostic log: C:\\V\\Logs\\x.txt");
  // A null path and an empty path both mean that no log was written. The cast gives the two list
  // elements one type, which the loop needs to deduce its list.
  for (const char16_t* none : {static_cast<const char16_t*>(nullptr), u""}) {
    failure_status_text(out, kFailureStatusSize, none);
    EXPECT_EQ(std::u16string(out), u"Static core stopped fail-closed, but its diagnostic log could not be written.");
  }
  // Longer than the status buffer, so the text must be cut. Unlike the file name, a status line is
  // display text, and a shortened one is accepted.
  const std::u16string long_path(5000, u'p');
  failure_status_text(out, kFailureStatusSize, long_path.c_str());
  EXPECT_EQ(std::u16string(out).size(), kFailureStatusSize - 1) << "cut with the last unit zero";
}

// Compares whole reports line by line, so blank lines and their places count too. The dashes match
// their headings in length: 13 under "Error details" and 14 under "Diagnostic log". Neither report
// ends with a line break, or the lists would need an empty last entry.
TEST(FailureTexts, ReportsWithAndWithoutALog) {
  const std::u16string opening =
      u"Vantorix stopped because the static-recompiled core reached an execution or hardware state that is not in its "
      u"compiled production authority. No interpreter or emulator fallback was used.";
  char16_t out[kFailureReportSize];
  failure_report_text(out, kFailureReportSize, u"bad key", u"C:\\V\\Logs\\x.txt");
  const std::vector<std::u16string> with_log = {
      opening, u"", u"Error details", u"-------------", u"bad key", u"", u"Diagnostic log", u"--------------",
      u"C:\\V\\Logs\\x.txt", u"",
      u"Keep this text file when reporting the problem. It contains the processor state, exact source and target "
      u"contexts, expected successors, recent execution history, timing, audio, PPU and machine-state hashes needed "
      u"to reproduce and repair the gap."};
  EXPECT_EQ(lines_of(out), with_log);

  // Without a log the "Diagnostic log" section and the advice to keep the file both go, and one
  // closing sentence takes their place.
  failure_report_text(out, kFailureReportSize, u"bad key", nullptr);
  const std::vector<std::u16string> without_log = {
      opening, u"", u"Error details", u"-------------", u"bad key", u"",
      u"The Logs folder or diagnostic text file could not be created. Check that this folder is writable, then "
      u"reproduce the error."};
  EXPECT_EQ(lines_of(out), without_log);
}

TEST(LastSaveFailure, LogName) {
  const FailureTime t = {2031, 3, 3, 9, 5, 7, 42};
  char16_t name[kFrontendPathSize];
  ASSERT_EQ(save_failure_log_file(name, kFrontendPathSize, u"C:\\V\\Logs", &t), 1);
  EXPECT_EQ(std::u16string(name), u"C:\\V\\Logs\\Save-Failure-20310303-090507-042.txt");
}

TEST(InfoTexts, AboutWelcomeAndNoticeLines) {
  const std::vector<std::u16string> about = {u"F1 - Open the Welcome window", u"", u"Vantorix (SNES) Static Recompilation",
                                             u"Version 2.2.0", u"", u"Title: Vantorix", u"Region: USA NTSC",
                                             u"File type: .sfc"};
  EXPECT_EQ(lines_of(kAboutText), about);
  const std::vector<std::u16string> welcome = lines_of(kWelcomeText);
  ASSERT_EQ(welcome.size(), 27u);
  EXPECT_EQ(welcome[0], u"Welcome to Vantorix (SNES) Static Recompilation");
  EXPECT_EQ(welcome[6], u"* Added an Experimental 60 FPS mode, disabled as default");
  EXPECT_EQ(welcome[11], u"Escape - Switch between the game and Launcher");
  EXPECT_EQ(welcome[21], u"F8 - Capture the current game frame");
  EXPECT_EQ(welcome[22], u"");
  EXPECT_EQ(welcome[26], u"Place the ROM in the Rom folder or select Browse ROM.");
  EXPECT_EQ(std::u16string(kFps60NoticeText),
            u"This is a experimental feature, feedback is welcomed if any issues appear");
}

// Each side is the work area less 32, at most 820 by 720. The offset case measures 0 - (-1024) =
// 1024 by 768 - 40 = 728, which gives 820 by 696. At 352 by 392 the remainders are 320 and 360 and
// the full size is used instead; one pixel more each way gives 321 by 361.
TEST(InfoLayout, WelcomeSizeFollowsTheWorkArea) {
  struct Case {
    const char* what;
    bool known;
    Rect32 work;
    int32_t width, height;
  } cases[] = {
      {"800 x 600", true, {0, 0, 800, 600}, 768, 568},
      {"1920 x 1080", true, {0, 0, 1920, 1080}, 820, 720},
      {"unknown", false, {}, 820, 720},
      {"offset 1024 x 768 beside a taskbar", true, {-1024, 40, 0, 768}, 820, 696},
      {"too small to fit either way", true, {0, 0, 352, 392}, 820, 720},
      {"just above the limits", true, {0, 0, 353, 393}, 321, 361},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    // A null work area stands for an unknown one and selects the full size.
    welcome_window_size(c.known ? &c.work : nullptr, &w, &h);
    EXPECT_EQ(w, c.width) << c.what;
    EXPECT_EQ(h, c.height) << c.what;
  }
}

bool same(const ControlPlace& a, const ControlPlace& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(InfoLayout, InformationAndWelcomeControls) {
  ControlPlace text, close, title;
  info_window_places(844, 601, &text, &close);
  // The text box keeps 16 at the left, top and right and leaves 78 of the height: 844 - 32 = 812
  // and 601 - 78 = 523. The button is at 844 / 2 - 58 = 364 and 601 - 48 = 553.
  EXPECT_TRUE(same(text, {16, 16, 812, 523}));
  EXPECT_TRUE(same(close, {364, 553, 116, 32}));
  info_window_places(505, 282, &text, &close);
  EXPECT_TRUE(same(close, {194, 234, 116, 32})) << "505 / 2 halves to 252";

  // The normal case subtracts fixed margins: 804 - 48 = 756 for the title, 804 - 40 by 681 - 126
  // for the text, (804 - 120) / 2 = 342 for the button. The small ones show the limits: the text
  // box stays at least 120 by 100, the button does not go left of or above 0, and a title whose
  // width less 48 is not positive takes the client width, 48 or 0.
  struct Case {
    int32_t w, h;
    ControlPlace title, text, close;
  } cases[] = {
      {804, 681, {24, 16, 756, 34}, {20, 56, 764, 555}, {342, 633, 120, 34}},
      {121, 200, {24, 16, 73, 34}, {20, 56, 120, 100}, {0, 152, 120, 34}},
      {48, 48, {24, 16, 48, 34}, {20, 56, 120, 100}, {0, 0, 120, 34}},
      {0, 0, {24, 16, 0, 34}, {20, 56, 120, 100}, {0, 0, 120, 34}},
  };
  for (const Case& c : cases) {
    welcome_places(c.w, c.h, &title, &text, &close);
    EXPECT_TRUE(same(title, c.title)) << c.w << "x" << c.h;
    EXPECT_TRUE(same(text, c.text)) << c.w << "x" << c.h;
    EXPECT_TRUE(same(close, c.close)) << c.w << "x" << c.h;
  }
}

// The notice measures 456 by 178. The first window is 1024 by 820, so the origin is 100 + 284 and
// 50 + 321. In the second the spare pixel halves to 0. In the third the origin lies left of and
// above the window, because the offsets may be negative.
TEST(InfoLayout, NoticeIsCentredOnTheMainWindow) {
  struct Case {
    Rect32 main;
    int32_t x, y;
  } cases[] = {
      {{100, 50, 1124, 870}, 384, 371},
      {{0, 0, 457, 179}, 0, 0},
      {{-10, -10, 300, 100}, -83, -44},  // narrower than the notice: (310 - 456) / 2 = -73
  };
  for (const Case& c : cases) {
    int32_t x = 0, y = 0;
    fps60_notice_origin(&c.main, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

}  // namespace
