// The Audio Settings window driven from inside its own loop: the window and its controls, the
// fill from settings.ini and the enabling rules, a refused number, Restore defaults and Cancel,
// a device no longer listed, OK with and without a game, the pause of a playing game, and the
// sound output opened at install and fed while the game plays.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "core/audio_ring.h"
#include "game_window_fixture.h"
#include "launcher/audio_settings_window.h"
#include "launcher/presentation.h"

namespace {

using harness::text_of;

// Runs the launcher with seeded settings text, opens the window with a key press and works it
// through script steps that execute inside its own message loop. The key press returns only when
// that loop ends, so each script has to close the window itself, by Escape, Cancel, OK or a quit
// message. Checks inside the steps see live controls; checks after run() see what outlasts the
// window: the global settings, the settings file, the status text and the sound output. Steps
// capture locals by reference, which works because run() returns before those go out of scope.
class AudioSettingsWindow : public GameWindowTest {
 protected:
  ModalScript open_script() {
    ModalScript s(kAudioSettingsClass);
    // The window does not exist until run() presses the key, so the first step polls for it. The
    // assignment inside the condition stores the handle that at() and all later steps use.
    s.until("the Audio Settings window", [this] { return (tool = FindWindowW(kAudioSettingsClass, nullptr)) != nullptr; });
    return s;
  }
  // F6 from the main window with the script running inside; the quit code or -1.
  int run(ModalScript& s, UINT key = VK_F6) {
    // The script must be started before the key press: press() stays inside the window's loop, and
    // nothing would be there to drive or close it.
    s.start();
    const int quit = press(key);
    // Catches a window that closed early and left steps, with their checks, unexecuted.
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(IsWindow(tool)) << "the window is gone when the run returns";
    return quit;
  }
  HWND at(int id) const { return item(tool, id); }
  HWND tool = nullptr;
};

TEST_F(AudioSettingsWindow, TheWindowItsControlsAndItsLists) {
  start_with("", false);
  struct Control {
    const wchar_t* window_class;
    int id;
    const wchar_t* text;
    RECT place;  // bottom 0: not compared (drop-down lists)
    DWORD style;  // bits that must be set
    DWORD ex_style;
  };
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD check = child | WS_TABSTOP | BS_AUTOCHECKBOX;
  const DWORD list = child | WS_TABSTOP | CBS_DROPDOWNLIST;
  // ES_NUMBER only keeps other characters from being typed. It knows nothing of ranges, so OK
  // still has to check the number.
  const DWORD number = child | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
  const DWORD group = child | BS_GROUPBOX;
  const DWORD edge = WS_EX_CLIENTEDGE;
  // Rows are matched by index with the window's children, so a control added or moved there needs
  // its row in the same place. The order matters to the user as well: it is the tab order, and a
  // label's access key moves the focus to the control after it, so each label comes directly
  // before its field.
  const Control table[] = {
      {L"Button", 2001, L"Enable &audio output", {18, 12, 228, 36}, check, 0},
      {L"Static", 0, L"DirectSound 8, signed 16-bit stereo; static DSP source: 32,040 Hz", {250, 16, 760, 38}, child, 0},
      {L"Button", 0, L"Output and resampling", {10, 45, 380, 345}, group, 0},
      {L"Static", 0, L"Output &device:", {25, 72, 135, 94}, child, 0},
      {L"ComboBox", 2003, nullptr, {140, 68, 360, 0}, list | WS_VSCROLL, edge},
      {L"Static", 0, L"&Volume (0-100):", {25, 110, 135, 132}, child, 0},
      {L"ComboBox", 2004, nullptr, {140, 106, 232, 0}, list | WS_VSCROLL, edge},
      {L"Static", 0, L"Output &rate:", {25, 148, 135, 170}, child, 0},
      {L"ComboBox", 2009, nullptr, {140, 144, 270, 0}, list, edge},
      {L"Static", 0, L"Re&sampler:", {25, 186, 135, 208}, child, 0},
      {L"ComboBox", 2010, nullptr, {140, 182, 310, 0}, list, edge},
      {L"Button", 2008, L"Enable e&xtra latency (0-40 ms)", {25, 221, 255, 245}, check, 0},
      {L"ComboBox", 2005, nullptr, {262, 218, 354, 0}, list, edge},
      {L"Static", 0, L"Resume &fade (0-100 ms):", {25, 263, 215, 285}, child, 0},
      {L"Edit", 2022, L"0", {220, 259, 312, 283}, number, edge},
      {L"Button", 0, L"Buffering and recovery", {390, 45, 785, 345}, group, 0},
      {L"Static", 0, L"Safety &prebuffer (0-100 ms):", {405, 75, 625, 97}, child, 0},
      {L"Edit", 2011, L"90", {650, 70, 742, 94}, number, edge},
      {L"Button", 2018, L"Recover automatically from stale audio", {405, 113, 740, 137}, check, 0},
      {L"Static", 0, L"Recovery limit (10-500 ms):", {405, 154, 625, 176}, child, 0},
      {L"Edit", 2019, L"50", {650, 149, 742, 173}, number, edge},
      {L"Button", 2020, L"Realign writer after an underrun", {405, 188, 740, 212}, check, 0},
      {L"Static", 0, L"Safety prebuffer is the first control to raise for crunchy audio.", {405, 228, 770, 268}, child, 0},
      {L"Button", 0, L"Clock synchronization", {10, 355, 380, 585}, group, 0},
      {L"Button", 2013, L"Enable device-latency drift correction", {25, 382, 355, 406}, check, 0},
      {L"Static", 0, L"Tolerance (0-20 ms):", {25, 421, 215, 443}, child, 0},
      {L"Edit", 2014, L"3", {262, 416, 354, 440}, number, edge},
      {L"Static", 0, L"Maximum correction (0-10000 ppm):", {25, 459, 255, 481}, child, 0},
      {L"Edit", 2015, L"2500", {262, 454, 354, 478}, number, edge},
      {L"Static", 0, L"Averaging window (1-60 frames):", {25, 497, 255, 519}, child, 0},
      {L"Edit", 2016, L"60", {262, 492, 354, 516}, number, edge},
      {L"Button", 2017, L"Enable slow integral correction", {25, 532, 345, 556}, check, 0},
      {L"Button", 0, L"Last live diagnostics (captured before this window paused audio)", {390, 355, 785, 585}, group, 0},
      {L"Edit", 2024, nullptr, {405, 382, 755, 567},
       child | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, edge},
      {L"Button", 2023, L"Restore defaults", {18, 602, 158, 634}, child | WS_TABSTOP | BS_PUSHBUTTON, 0},
      {L"Button", 2006, L"OK", {535, 602, 640, 634}, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {L"Button", 2007, L"Cancel", {650, 602, 755, 634}, child | WS_TABSTOP | BS_PUSHBUTTON, 0},
  };
  RECT main_rect = {};
  GetWindowRect(g_main_window, &main_rect);
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(harness::class_of(tool), L"VantorixStaticRecompAudioSettings");
    EXPECT_EQ(text_of(tool), L"Vantorix Audio Settings");
    EXPECT_EQ(GetWindow(tool, GW_OWNER), g_main_window);
    EXPECT_FALSE(IsWindowEnabled(g_main_window)) << "modal over the main window";
    const LONG style = harness::style_of(tool), ex = harness::ex_style_of(tool);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE), WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD | WS_POPUP), 0);
    EXPECT_EQ(ex & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT), WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT r = {};
    GetWindowRect(tool, &r);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 680);
    MINMAXINFO info = {};
    // The structure starts zeroed, so both sizes have to come from the window's answer.
    SendMessageW(tool, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 800);
    EXPECT_EQ(info.ptMinTrackSize.y, 680);

    const std::vector<HWND> list = children(tool);
    // Fatal on a mismatch, because the loop below indexes the table by child and would run past
    // its end.
    ASSERT_EQ(list.size(), std::size(table));
    for (size_t i = 0; i < list.size(); ++i) {
      const Control& c = table[i];
      HWND h = list[i];
      EXPECT_EQ(harness::class_of(h), c.window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(h), c.id) << i;
      // A null text marks the controls whose contents are checked separately below: the lists and
      // the diagnostics.
      if (c.text) {
        EXPECT_EQ(text_of(h), c.text) << i;
      }
      const DWORD st = static_cast<DWORD>(harness::style_of(h));
      // Comparing with a std::wstring compares the characters; two plain pointers would compare
      // addresses.
      const bool combo = c.window_class == std::wstring(L"ComboBox");
      if (combo) {
        // The combo box keeps neither its scroll bar style nor its edge (it draws its own).
        EXPECT_EQ(st & (c.style & ~WS_VSCROLL), c.style & ~WS_VSCROLL) << i;
      } else {
        EXPECT_EQ(st & c.style, c.style) << i;
        EXPECT_EQ(static_cast<DWORD>(harness::ex_style_of(h)) & WS_EX_CLIENTEDGE, c.ex_style) << i;
      }
      if (c.window_class == std::wstring(L"Button")) {
        // The low four bits are one number, not separate flags. A group box (7) contains all the
        // bits of an automatic checkbox (3), so the check for set bits above would take one for
        // the other.
        EXPECT_EQ(st & 0xF, c.style & 0xF) << i << ": the button kind";
      }
      // The group box half does not ask for the class. That works because the low bits of the
      // other rows are never 7: the drop-down lists have 3 and the edits 0 or 4.
      if (c.window_class == std::wstring(L"Static") || (c.style & 0xF) == BS_GROUPBOX) {
        EXPECT_EQ(st & WS_TABSTOP, 0u) << i;
      }
      EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))) << i;
      const RECT p = harness::rect_in_parent(h);
      EXPECT_EQ(p.left, c.place.left) << i;
      EXPECT_EQ(p.top, c.place.top) << i;
      EXPECT_EQ(p.right, c.place.right) << i;
      if (c.place.bottom) {
        EXPECT_EQ(p.bottom, c.place.bottom) << i;
      }
    }

    // The lists.
    HWND volume = at(2004), latency = at(2005), rate = at(2009), resampler = at(2010), device = at(2003);
    // Both ends count, so 0 to 100 makes 101 entries and an entry's index is its percentage. The
    // latency list works the same way with 0 to 40, which lets later tests use selections as
    // values.
    ASSERT_EQ(SendMessageW(volume, CB_GETCOUNT, 0, 0), 101);
    EXPECT_EQ(entry(volume, 0), L"0%");
    EXPECT_EQ(entry(volume, 50), L"50%");
    EXPECT_EQ(entry(volume, 100), L"100%");
    ASSERT_EQ(SendMessageW(latency, CB_GETCOUNT, 0, 0), 41);
    EXPECT_EQ(entry(latency, 0), L"0 ms");
    EXPECT_EQ(entry(latency, 40), L"40 ms");
    const int rates[] = {32040, 44100, 48000, 96000};
    ASSERT_EQ(SendMessageW(rate, CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(entry(rate, i), std::to_wstring(rates[i]) + L" Hz");
      // The rate is also kept as item data, since here the index says nothing about the value:
      // entry 2 is 48000.
      EXPECT_EQ(SendMessageW(rate, CB_GETITEMDATA, i, 0), rates[i]);
    }
    ASSERT_EQ(SendMessageW(resampler, CB_GETCOUNT, 0, 0), 3);
    EXPECT_NE(entry(resampler, 0).find(L"Hermite"), std::wstring::npos);
    EXPECT_EQ(entry(resampler, 1), L"Linear");
    EXPECT_EQ(entry(resampler, 2), L"Nearest-neighbour");
    EXPECT_EQ(entry(device, 0), L"Default Windows audio device");
    // Counts the devices expected after the fixed first entry. Unnamed devices and the default one
    // are skipped, so list position and device index drift apart: with A, the default and C, A is
    // entry 1, C is entry 2 and the list holds three.
    int named = 0;
    for (int32_t i = 0; i < audio_out_device_count(); ++i) {
      char16_t name[128] = {};
      if (!audio_out_device_name(i, name, 128) || !name[0]) continue;
      if (audio_out_device_is_default(i)) {
        // A start index of -1 makes the search cover the whole list.
        EXPECT_EQ(SendMessageW(device, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)),
                  CB_ERR)
            << "the default device is listed once, as the first item";
        continue;
      }
      ++named;
      // The cast works because wchar_t is a 16-bit unit on Windows, like char16_t.
      EXPECT_EQ(entry(device, named), reinterpret_cast<const wchar_t*>(name)) << i;
    }
    EXPECT_EQ(SendMessageW(device, CB_GETCOUNT, 0, 0), 1 + named);

    // The defaults as filled, and the diagnostics without an open output.
    EXPECT_EQ(selection(volume), 50);
    EXPECT_EQ(selection(rate), 2);
    EXPECT_EQ(selection(resampler), 0);
    EXPECT_EQ(selection(device), 0);
    EXPECT_EQ(text_of(at(2024)),
              L"Device: Audio device not open\r\nRate: 0 Hz | Queue: 0 frames | Safe: 0 | Target: 0\r\n"
              L"Average safe latency: 0.00 ms | Ratio: 0.000000\r\nUnderruns: 0 | Recoveries: 0 | Dropped: 0\r\n"
              L"Write failures: 0 | Device reopens: 0");
    EXPECT_EQ(GetFocus(), at(2001)) << "the first control";

    // What was painted: the group boxes, the diagnostics and the buttons over the window colour.
    const harness::Picture p = picture(tool, "audio-settings-window");
    RECT client = {};
    GetClientRect(tool, &client);
    // The picture has to be as wide as the client area, so that control coordinates can be used
    // directly as pixel positions.
    ASSERT_EQ(p.width, client.right);
    const COLORREF wc = GetSysColor(COLOR_WINDOW);
    // A COLORREF keeps red in its lowest byte, while the picture's pixels have it in bits 16 to
    // 23, so the channels are put together anew.
    const uint32_t background = static_cast<uint32_t>(GetRValue(wc)) << 16 | GetGValue(wc) << 8 | GetBValue(wc);
    // Counts the pixels that differ from the window colour, clipped to the picture on the right
    // and at the bottom. The thresholds below ask only that something was drawn, not how it looks.
    auto painted = [&](RECT r) {
      int n = 0;
      for (int y = r.top; y < r.bottom && y < p.height; ++y)
        for (int x = r.left; x < r.right && x < p.width; ++x) n += p.at(x, y) != background;
      return n;
    };
    EXPECT_GT(painted({10, 45, 380, 60}), 50) << "the first group box's title";
    EXPECT_GT(painted({405, 382, 755, 470}), 200) << "the diagnostics";
    EXPECT_GT(painted({535, 602, 640, 634}), 200) << "OK";
    // The buttons end at 634, so everything from 640 down must be bare background.
    EXPECT_EQ(painted({0, 640, p.width, p.height}), 0) << "nothing below the buttons";
  });
  s.then([&] { key(VK_ESCAPE); });
  // -1 means that no quit message came out: Escape closes this window, not the program.
  EXPECT_EQ(run(s), -1);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
}

TEST_F(AudioSettingsWindow, TheFillFromSettingsAndTheEnablingRules) {
  // The three governing checkboxes start off, so that the first click on each has to enable its
  // controls. The other values differ from the defaults, so a control filled from the defaults
  // would be noticed.
  start_with(
      "[Audio]\r\nEnabled=0\r\nVolumePercent=35\r\nLatencyEnabled=0\r\nLatencyMs=12\r\nOutputSampleRate=44100\r\n"
      "ResamplerMode=2\r\nSafetyBufferMs=70\r\nDriftCorrectionEnabled=0\r\nDriftToleranceMs=7\r\n"
      "MaxRateAdjustmentPpm=1200\r\nAveragingFrames=30\r\nIntegralCorrectionEnabled=1\r\nRecoveryEnabled=0\r\n"
      "RecoveryThresholdMs=120\r\nRealignOnUnderrun=0\r\nResumeFadeMs=15\r\nDeviceName=A device long gone\r\n",
      false);
  ModalScript s = open_script();
  s.then([&] {
    // 2017 is checked although drift correction, which governs it, is off. Disabling a control
    // does not alter the value it shows.
    const std::pair<int, int> checks[] = {{2001, 0}, {2008, 0}, {2013, 0}, {2017, 1}, {2018, 0}, {2020, 0}};
    for (const auto& [id, on] : checks) EXPECT_EQ(harness::check_state(at(id)), on ? BST_CHECKED : BST_UNCHECKED) << id;
    EXPECT_EQ(selection(at(2004)), 35);
    EXPECT_EQ(selection(at(2005)), 12);
    EXPECT_EQ(selection(at(2009)), 1) << "44100 Hz";
    EXPECT_EQ(selection(at(2010)), 2);
    EXPECT_EQ(selection(at(2003)), 0) << "a device no longer listed";
    const std::pair<int, const wchar_t*> edits[] = {{2011, L"70"}, {2014, L"7"},   {2015, L"1200"},
                                                    {2016, L"30"}, {2019, L"120"}, {2022, L"15"}};
    for (const auto& [id, text] : edits) EXPECT_EQ(text_of(at(id)), text) << id;

    // Which controls each checkbox governs, and the enable checkbox governing none.
    struct Rule {
      int box;
      std::vector<int> governed;
    } rules[] = {{2008, {2005}}, {2013, {2014, 2015, 2016, 2017}}, {2018, {2019}}};
    const int others[] = {2003, 2004, 2009, 2010, 2011, 2020, 2022, 2001};
    for (const Rule& r : rules) {
      for (int id : r.governed) EXPECT_FALSE(harness::enabled(at(id))) << id << " before " << r.box;
      click(tool, r.box);
      for (int id : r.governed) EXPECT_TRUE(harness::enabled(at(id))) << id << " after " << r.box;
    }
    click(tool, 2001);
    for (int id : others) EXPECT_TRUE(harness::enabled(at(id))) << id;
    // A second click takes the four drift controls away again, while those of the other two boxes
    // stay enabled. This is the state OK then saves: latency and recovery on, drift off.
    click(tool, 2013);
    for (int id : {2014, 2015, 2016, 2017}) EXPECT_FALSE(harness::enabled(at(id))) << id;
    EXPECT_TRUE(harness::enabled(at(2005)));
    EXPECT_TRUE(harness::enabled(at(2019)));
  });
  s.then([&] { click(tool, 2006); });
  run(s);
  // The stored name matched no entry, so the first was selected, and OK saves what is selected.
  // The old name is thereby lost from the file.
  EXPECT_EQ(ini(L"Audio", L"DeviceName"), L"") << "item 0 stores an empty name";
  EXPECT_EQ(g_audio_settings.device_name[0], u'\0');
  EXPECT_EQ(g_audio_settings.enabled, 1);
  EXPECT_EQ(g_audio_settings.latency_enabled, 1);
  // The list held 12 even while disabled, because LatencyMs is read whenever LatencyEnabled has a
  // value. Ticking the box put that number to use.
  EXPECT_EQ(g_audio_settings.latency_ms, 12);
  EXPECT_EQ(g_audio_settings.drift_correction_enabled, 0) << "clicked on, then off";
  EXPECT_EQ(g_audio_settings.recovery_enabled, 1);
  EXPECT_EQ(g_audio_settings.output_sample_rate, 44100);
  EXPECT_EQ(g_audio_settings.drift_tolerance_ms, 7);
  EXPECT_EQ(ini(L"Audio", L"Enabled"), L"1");
  EXPECT_EQ(ini(L"Audio", L"LatencyMs"), L"12");
}

TEST_F(AudioSettingsWindow, AnOutOfRangeNumberKeepsTheWindowOpenWithTheEditSelected) {
  // An empty edit is refused like a number out of range, with the same message, and so is one too
  // large for 32 bits.
  struct Case {
    int id;
    const wchar_t* text;
    const wchar_t* message;
  } cases[] = {
      {2022, L"150", L"Resume fade must be between 0 and 100."},
      {2022, L"", L"Resume fade must be between 0 and 100."},
      {2016, L"0", L"Averaging window must be between 1 and 60."},
      {2019, L"5", L"Recovery threshold must be between 10 and 500."},
      {2015, L"99999999999", L"Maximum rate correction must be between 0 and 10000."},
  };
  for (const Case& c : cases) {
    start_with("", false);
    const AudioSettings before = g_audio_settings;
    // Recorded boxes would otherwise add up over the cases and break the count of one.
    harness::clear_message_boxes();
    ModalScript s = open_script();
    s.then([&] {
      click(tool, 2001);  // a value read before the refused field
      harness::retype(at(c.id), c.text);
      click(tool, 2006);
      ASSERT_EQ(harness::message_boxes().size(), 1u);
      const auto& box = harness::message_boxes()[0];
      EXPECT_EQ(box.text, c.message);
      EXPECT_EQ(box.caption, L"Audio Settings");
      EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_EQ(box.owner, tool);
      EXPECT_TRUE(IsWindow(tool)) << "still open";
      EXPECT_EQ(GetFocus(), at(c.id));
      // Starts with values no case expects together, so an unanswered message cannot pass for the
      // empty selection of the empty text.
      DWORD from = 1, to = 0;
      SendMessageW(at(c.id), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      EXPECT_EQ(from, 0u);
      EXPECT_EQ(to, std::wcslen(c.text)) << "the whole text selected";
    });
    s.then([&] { click(tool, 2007); });
    run(s);
    // The enable box was clicked before the refusal, so a window that stored each value as it read
    // it would already have changed the global settings.
    EXPECT_EQ(std::memcmp(&g_audio_settings, &before, sizeof before), 0) << "Cancel keeps the settings";
    // The marker tells a missing key from an empty one, so a save of any kind would show.
    EXPECT_EQ(ini(L"Audio", L"Enabled"), L"<missing>") << "nothing written";
    // Each case needs a fresh launcher, so the fixture is taken down and set up by hand. The last
    // SetUp() leaves one standing for the framework's own TearDown().
    TearDown();
    SetUp();
  }
}

// A value typed into an edit that is then disabled is not checked and not kept; enabled again,
// the edit is refused and gets the focus.
TEST_F(AudioSettingsWindow, ADisabledEditIsNotCheckedAndARefusedOneGetsTheFocus) {
  start_with("[Audio]\r\nDriftCorrectionEnabled=1\r\nDriftToleranceMs=7\r\n", false);
  harness::clear_message_boxes();
  ModalScript s = open_script();
  s.then([&] {
    SetFocus(at(2014));
    // Selects the old "7", so that the typed digits replace it and the edit reads 99, not 799.
    SendMessageW(at(2014), EM_SETSEL, 0, -1);
    harness::press_keys({'9'});
    harness::press_keys({'9'});
  });
  s.then([&] {
    EXPECT_EQ(text_of(at(2014)), L"99");
    click(tool, 2013);  // drift correction off: the tolerance edit is disabled
    EXPECT_FALSE(harness::enabled(at(2014)));
    click(tool, 2013);  // on again: refused
    click(tool, 2006);
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, L"Drift tolerance must be between 0 and 20.");
    EXPECT_EQ(GetFocus(), at(2014)) << "the refused edit, not the window";
    // Without this the first refusal would still be recorded when the run ends, and the check for
    // no boxes would fail.
    harness::clear_message_boxes();
    click(tool, 2013);
    click(tool, 2006);
  });
  run(s);
  EXPECT_TRUE(harness::message_boxes().empty()) << "the disabled edit is not checked";
  EXPECT_EQ(g_audio_settings.drift_correction_enabled, 0);
  // The 99 still stood in the disabled edit when OK was clicked. It is passed over, and the 7 from
  // the load goes back to the file.
  EXPECT_EQ(g_audio_settings.drift_tolerance_ms, 7) << "kept";
  EXPECT_EQ(ini(L"Audio", L"DriftToleranceMs"), L"7");
}

TEST_F(AudioSettingsWindow, RestoreDefaultsThenCancelChangesNothing) {
  // Ring buffer and pause clearing have no control in the window. They are seeded away from their
  // defaults, so that the restore has something to change in them.
  start_with("[Audio]\r\nVolumePercent=20\r\nRingBufferMs=400\r\nClearOnPause=1\r\nSafetyBufferMs=33\r\n", false);
  const AudioSettings before = g_audio_settings;
  ASSERT_EQ(before.volume_percent, 20);
  ModalScript s = open_script();
  s.then([&] {
    click(tool, 2023);
    EXPECT_EQ(selection(at(2004)), 50);
    EXPECT_EQ(text_of(at(2011)), L"90");
    // The window keeps a pointer to its state in its user data, and reading it is how the test
    // sees fields that have no control. The pointer is used only within this step, while the
    // window is open.
    AudioSettingsDialog* d = reinterpret_cast<AudioSettingsDialog*>(GetWindowLongPtrW(tool, GWLP_USERDATA));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->working.ring_buffer_ms, 250) << "the hidden fields too";
    EXPECT_EQ(d->working.clear_on_pause, 0);
  });
  s.then([&] { click(tool, 2007); });
  run(s);
  // The restore touched the window's working copy alone. The global record follows only with OK,
  // so Cancel has nothing to undo.
  EXPECT_EQ(std::memcmp(&g_audio_settings, &before, sizeof before), 0);
}

TEST_F(AudioSettingsWindow, AQuitMessageEndsTheWindowAndIsPostedAgain) {
  start_with("", false);
  const AudioSettings before = g_audio_settings;
  ModalScript s = open_script();
  // The window's loop takes this message out of the queue. Unless it is posted again with its
  // code, the main loop does not learn of it, and run() returns -1 instead of 7.
  s.then([&] { PostQuitMessage(7); });
  EXPECT_EQ(run(s), 7);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
  EXPECT_EQ(std::memcmp(&g_audio_settings, &before, sizeof before), 0);
}

TEST_F(AudioSettingsWindow, OkWithoutAGameSavesAndOpensNothing) {
  start_with("", false);
  ModalScript s = open_script();
  s.then([&] {
    // The entry's index is the percentage, so this chooses 70%.
    harness::choose_entry(at(2004), 70);
    harness::retype(at(2011), L"45");
    click(tool, 2006);
  });
  run(s);
  EXPECT_EQ(text_of(harness::control(1007)), L"Audio settings saved. They will be used when the game starts.");
  EXPECT_EQ(ini(L"Audio", L"VolumePercent"), L"70");
  EXPECT_EQ(ini(L"Audio", L"SafetyBufferMs"), L"45");
  // The seeded text was empty, so 250 is the default. OK has to write fields without a control
  // too, from the copy made when the window opened.
  EXPECT_EQ(ini(L"Audio", L"RingBufferMs"), L"250") << "the hidden fields carried through";
  EXPECT_EQ(g_audio_settings.volume_percent, 70);
  // Output is enabled in the settings, but with no game there is nothing to play, so OK must not
  // open the device.
  EXPECT_EQ(audio_out_is_open(&g_audio_output), 0);
}

TEST_F(AudioSettingsWindow, AGameOpensTheSoundAtInstallAndFeedsTheRingWhilePlaying) {
  start_with();
  load_and_play();
  ASSERT_EQ(audio_out_is_open(&g_audio_output), 1) << text_of(harness::control(1007));
  EXPECT_TRUE(harness::message_boxes().empty());
  EXPECT_TRUE(saw_status(L"Vantorix is running."));
  // Consumption comes first and playback second, since the output holds back its start until
  // enough frames are queued. Both are waited for with a limit, as they depend on the game running
  // in the message loop.
  EXPECT_TRUE(harness::run_until([] { return g_audio_output.stats.frames_consumed > 0; }, 3000));
  EXPECT_TRUE(harness::run_until([] { return g_audio_output.playing == 1; }, 3000)) << "playback started";
  EXPECT_GT(g_audio_output.stats.peak_queued, 0u);
}

TEST_F(AudioSettingsWindow, APlayingGameIsPausedAndCancelResumesTheSameOutput) {
  start_with();
  load_and_play();
  ASSERT_EQ(audio_out_is_open(&g_audio_output), 1);
  // Kept to tell the old output from a reopened one after Cancel.
  const SoundHandle ring = g_audio_output.ring;
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(game_paused, 1u);
    EXPECT_TRUE(saw_status(L"Paused while Audio Settings is open."));
    EXPECT_EQ(g_audio_output.paused, 1u) << "the sound is paused";
    // The output is already paused at this point, yet the text shows its real rate, because it was
    // captured before the pause.
    EXPECT_NE(text_of(at(2024)).find(L"Rate: 48000 Hz"), std::wstring::npos) << text_of(at(2024));
    EXPECT_EQ(text_of(at(2024)).find(L"Audio device not open"), std::wstring::npos);
  });
  s.then([&] { click(tool, 2007); });
  run(s);
  EXPECT_EQ(game_paused, 0u) << "playing again";
  EXPECT_EQ(g_audio_output.ring, ring) << "the old output";
  EXPECT_EQ(g_audio_output.paused, 0u);
  // A cleared pause flag alone does not show that the game runs, so the test waits for the frame
  // number to move on by more than three.
  const uint64_t before = host_frame_number(current_host);
  EXPECT_TRUE(harness::run_until([&] { return host_frame_number(current_host) > before + 3; }, 3000));
}

TEST_F(AudioSettingsWindow, OkWithAPausedGameReopensTheOutputOrClosesIt) {
  start_with();
  load_and_play();
  // The player pauses here, before the window opens. The window may resume only a pause it made
  // itself, which is what the last check of the first run looks at.
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  ASSERT_EQ(game_paused, 1u);

  // Samples of the old output still in the game's ring are dropped by the restart, not played.
  for (int i = 0; i < 200; ++i) audio_ring_push(current_host->core, 1000, -1000);
  // A paused game drains nothing, so the 200 frames are sure to be there still when OK is clicked.
  ASSERT_EQ(host_audio_frames_available(current_host), 200u);
  ModalScript s = open_script();
  s.then([&] {
    // Setting the selection by message sends the window no change notification, so this also
    // requires OK to read the list itself.
    SendMessageW(at(2009), CB_SETCURSEL, 1, 0);  // 44100 Hz
    click(tool, 2006);
  });
  run(s);
  EXPECT_EQ(host_audio_frames_available(current_host), 0u) << "flushed by the restart";
  EXPECT_EQ(text_of(harness::control(1007)), L"Audio settings applied.");
  ASSERT_EQ(audio_out_is_open(&g_audio_output), 1);
  EXPECT_EQ(g_audio_output.stats.output_rate, 44100) << "reopened with the new settings";
  EXPECT_EQ(g_audio_output.paused, 1u) << "paused until play mode";
  EXPECT_EQ(ini(L"Audio", L"OutputSampleRate"), L"44100");
  EXPECT_EQ(game_paused, 1u) << "the window did not pause it, so it stays paused";

  // The first OK left an output open, so this run shows that switching output off closes an
  // existing one and does not merely skip opening it.
  ModalScript off = open_script();
  off.then([&] {
    click(tool, 2001);
    click(tool, 2006);
  });
  run(off, VK_F6);
  EXPECT_EQ(text_of(harness::control(1007)), L"Audio settings applied. Audio output is disabled.");
  EXPECT_EQ(audio_out_is_open(&g_audio_output), 0);
  EXPECT_EQ(ini(L"Audio", L"Enabled"), L"0");

  // Play without sound, then the menu command reopens nothing while output stays disabled.
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(text_of(harness::control(1007)), L"Running generated static code. Audio output is disabled in Audio Settings.");
}

}  // namespace
