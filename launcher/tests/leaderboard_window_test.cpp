// The Time Trial Leaderboard window, driven from inside its own loop: its controls, combo
// entries and list columns, the rows read from time-trial.dat (missing, unreadable, refused,
// with runs) or from a running game's store, the refill on a selection change, resizing, the
// pause around it and a quit message during the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/game_host.h"
#include "host/host_time_trial.h"
#include "host/time_trial_file.h"
#include "launcher/leaderboard_window.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "time_trial_fixtures.h"
#include "tool_window_fixture.h"

namespace {

using harness::text_of;

// Spelled out here instead of shared with the window's code, so that a change of wording there
// fails these tests. It is also the sign that reading went well: a failed read puts
// kLeaderboardReadFailed in the same control.
constexpr wchar_t kNote[] = L"Top 5 by total time. Sectors show the fastest sector from any lap in that run.";

// Binary mode keeps line ends and control bytes as they are on disk, which the byte-for-byte
// comparisons need. A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_bytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A version-6 image of a store holding the runs.
std::string image_of(const std::vector<TimeTrialResult>& runs) {
  // Freed by hand below. The checks in between are EXPECTs, which do not return from the function,
  // so the delete is reached even when one of them fails.
  auto* store = new TimeTrialStore;
  time_trial_store_init(store);
  // A run the store turns away would leave the later row checks comparing against the wrong list,
  // so each insert has to report 1.
  for (const TimeTrialResult& r : runs) EXPECT_EQ(time_trial_insert(store, &r), 1);
  std::string bytes(kTimeTrialFileSize, '\0');
  EXPECT_EQ(time_trial_serialize(store, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), 1);
  delete store;
  return bytes;
}

// Each test builds a script with open_script, adds its steps with then, and hands it to run. The
// steps execute while the window is open, and run checks afterwards that they all did.
class LeaderboardWindow : public ToolWindowTest {
 protected:
  // The first step waits for the window and stores its handle in board, so the steps added later
  // can use it. The lambda captures this, so the script must not outlive the test object.
  ModalScript open_script() {
    ModalScript s = script(kLeaderboardClass);
    s.until("the Leaderboard window", [this] { return (board = FindWindowW(kLeaderboardClass, nullptr)) != nullptr; });
    return s;
  }
  // The toolbar button (or the menu command) with the script running inside; the quit code or -1.
  int run(ModalScript& s, bool from_menu = false) {
    // The script has to be started before the command goes out: the window runs its own loop until
    // it is closed, and only steps already waiting can act inside it, including the one that
    // closes it.
    s.start();
    if (from_menu) harness::choose_menu_item(1091);
    else harness::click_now(harness::control(1091));
    const int exit_code = deliver();
    // Without this, a step that never ran would take its checks with it and the test would still
    // pass.
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(IsWindow(board)) << "the window is gone when open_leaderboard returns";
    return exit_code;
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The controls are
  // refreshed because setting current_host by hand does not update the buttons.
  void install_host() {
    current_host = harness::host_from_synthetic_cartridge();
    ASSERT_NE(current_host, nullptr);
    update_controls();
  }

  HWND list() const { return item(board, kLeaderboardListId); }
  // The list's rows, cell by cell.
  std::vector<std::vector<std::wstring>> rows() const {
    // Read back from the control itself with messages, so the tests see the texts the list holds
    // and not the data behind them. The window must still be open, so this belongs inside a script
    // step.
    std::vector<std::vector<std::wstring>> out;
    const int count = static_cast<int>(SendMessageW(list(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::vector<std::wstring> row;
      for (int sub = 0; sub < 8; ++sub) {
        // A new zeroed buffer for each cell, so a cell that yields no text reads as empty and not
        // as its neighbour. Texts beyond 63 characters would be cut.
        wchar_t text[64] = {};
        LVITEMW cell = {};
        cell.iSubItem = sub;
        cell.pszText = text;
        cell.cchTextMax = 64;
        // The row goes in the message's first parameter; the column is taken from iSubItem in the
        // structure.
        SendMessageW(list(), LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&cell));
        row.emplace_back(text);
      }
      out.push_back(row);
    }
    return out;
  }
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> out;
    for (const auto& r : rows()) out.push_back(r[1]);
    return out;
  }
  int column_width(int column) const { return static_cast<int>(SendMessageW(list(), LVM_GETCOLUMNWIDTH, column, 0)); }
  std::wstring note() const { return text_of(item(board, kLeaderboardNoteId)); }
  // Needs exactly five rows, so a list that was never filled does not count as one without
  // records.
  bool no_records() const {
    const auto r = rows();
    if (r.size() != 5) return false;
    for (const auto& row : r)
      if (row[1] != L"No record") return false;
    return true;
  }

  // Set by the waiting step of open_script and null before it. Once run returns it is the handle
  // of a destroyed window, good only for the IsWindow check.
  HWND board = nullptr;
};

TEST_F(LeaderboardWindow, TheWindowItsControlsAndAnEmptyListWithoutAFile) {
  start_with();
  // Proves the starting condition: the checks below, and the last one that nothing was written,
  // mean something only if no file exists yet.
  ASSERT_EQ(GetFileAttributesW(path(L"Data\\time-trial.dat").c_str()), INVALID_FILE_ATTRIBUTES);
  struct Control {
    const wchar_t* window_class;
    int id;
    const wchar_t* text;
    RECT place;  // the creation place; the resizable ones as laid out for the client area
    bool tab_stop;
  };
  ModalScript s = open_script();
  // The lambdas capture by reference, which works because run executes them before this function
  // returns. An ASSERT inside one ends that step only; the later steps, with the closing click,
  // are still in the script.
  s.then([&] {
    EXPECT_EQ(text_of(board), L"Time Trial Leaderboard");
    EXPECT_EQ(GetWindow(board, GW_OWNER), g_main_window);
    // The disabled owner is what makes the window modal; the test looks again after the run that
    // it was enabled.
    EXPECT_FALSE(IsWindowEnabled(g_main_window));
    EXPECT_EQ(harness::style_of(board) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(harness::ex_style_of(board) & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT),
              WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT r = {}, c = {};
    GetWindowRect(board, &r);
    GetClientRect(board, &c);
    EXPECT_EQ(r.right - r.left, 850);
    EXPECT_EQ(r.bottom - r.top, 500);
    // Positions are computed from the client area, because the frame's thickness, and so the room
    // inside 850 x 500, depends on the system's settings.
    const int w = c.right, h = c.bottom;
    EXPECT_EQ(GetFocus(), item(board, kLeaderboardTrackId));

    // The order counts: a label's letter moves the focus to the control that follows it. A bottom
    // of 0 means the height is not compared, as with the combo boxes. For a client width of 834
    // the list ends at 822 and Close spans 369 to 465.
    const Control table[] = {
        {L"Static", 0, L"&Track", {12, 12, 212, 32}, false},
        {L"ComboBox", 4200, L"", {12, 34, w - 12, 0}, true},
        {L"Static", 0, L"C&ar", {12, 70, 212, 90}, false},
        {L"ComboBox", 4201, L"", {12, 92, 312, 0}, true},
        {L"Static", 0, L"&Gearbox", {336, 70, 536, 90}, false},
        {L"ComboBox", 4202, L"", {336, 92, 586, 0}, true},
        {L"SysListView32", 4203, L"Time Trial Top 5", {12, 136, w - 12, h - 84}, true},
        {L"Static", 4204, kNote, {12, h - 76, w - 12, h - 52}, false},
        {L"Button", 2, L"&Close", {(w - 96) / 2, h - 44, (w - 96) / 2 + 96, h - 14}, true},
    };
    const std::vector<HWND> list_of = children(board);
    // Stops this step on a different count, since the loop indexes the table by the child's
    // position and would run past its end.
    ASSERT_EQ(list_of.size(), std::size(table));
    for (size_t i = 0; i < list_of.size(); ++i) {
      HWND ch = list_of[i];
      EXPECT_EQ(harness::class_of(ch), table[i].window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(ch), table[i].id) << i;
      // The three combo boxes are left out because a drop-down list's text is its chosen entry;
      // their entries are checked further down.
      if (table[i].id < 4200 || table[i].id > 4202) {
        EXPECT_EQ(text_of(ch), table[i].text) << i;
      }
      EXPECT_EQ((harness::style_of(ch) & WS_TABSTOP) != 0, table[i].tab_stop) << i;
      EXPECT_EQ(SendMessageW(ch, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))) << i;
      const RECT p = harness::rect_in_parent(ch);
      EXPECT_EQ(p.left, table[i].place.left) << i;
      EXPECT_EQ(p.top, table[i].place.top) << i;
      EXPECT_EQ(p.right, table[i].place.right) << i;
      if (table[i].place.bottom) {
        EXPECT_EQ(p.bottom, table[i].place.bottom) << i;
      }
    }
    // The low four bits hold the kind of combo box or button; the remaining style flags lie above
    // them and are masked off.
    EXPECT_EQ(harness::style_of(item(board, 4200)) & 0xF, CBS_DROPDOWNLIST);
    EXPECT_EQ(harness::style_of(item(board, 2)) & 0xF, BS_DEFPUSHBUTTON);
    const LONG list_style = harness::style_of(list());
    EXPECT_EQ(list_style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(list_style & (LVS_SINGLESEL | LVS_SHOWSELALWAYS), LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    const LRESULT ex = SendMessageW(list(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ(ex & (LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    // The combo boxes' entries, the first chosen.
    HWND track = item(board, 4200), car = item(board, 4201), gearbox = item(board, 4202);
    ASSERT_EQ(SendMessageW(track, CB_GETCOUNT, 0, 0), 32);
    // Four samples, with both ends, pin the order. The order matters because the entry's index is
    // the track number: choosing entry 3 later shows the runs made for track 3.
    EXPECT_EQ(entry(track, 0), L"USA - LAS VEGAS");
    EXPECT_EQ(entry(track, 7), L"South America - RAIN FOREST");
    EXPECT_EQ(entry(track, 16), L"Scandinavia - STOCKHOLM");
    EXPECT_EQ(entry(track, 31), L"United Kingdom - STONEHENGE");
    const wchar_t* cars[] = {L"All cars", L"Stallion", L"Blackthorn", L"Lance", L"Ferret"};
    ASSERT_EQ(SendMessageW(car, CB_GETCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entry(car, i), cars[i]) << i;
    const wchar_t* gears[] = {L"All gearboxes", L"Automatic", L"Manual"};
    ASSERT_EQ(SendMessageW(gearbox, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entry(gearbox, i), gears[i]) << i;
    // The window opens on the first track with neither car nor gearbox filtered.
    for (HWND combo : {track, car, gearbox}) EXPECT_EQ(selection(combo), 0);

    // The eight columns; the last one follows the client width.
    const std::pair<const wchar_t*, int> columns[] = {{L"Place", 48},     {L"Name", 94},      {L"Car", 100},
                                                      {L"Gearbox", 86},   {L"Total", 110},    {L"Sector 1", 100},
                                                      {L"Sector 2", 100}, {L"Sector 3", w - 666 < 100 ? 100 : w - 666}};
    // The first seven widths add up to 638. The list is w - 24 wide, and the last column takes
    // what remains less 4 pixels, hence w - 666: at w = 834 that is 168. It never goes below 100.
    for (int i = 0; i < 8; ++i) {
      wchar_t text[32] = {};
      LVCOLUMNW column = {};
      column.mask = LVCF_TEXT;
      column.pszText = text;
      column.cchTextMax = 32;
      ASSERT_TRUE(SendMessageW(list(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column))) << i;
      EXPECT_EQ(std::wstring(text), columns[i].first) << i;
      EXPECT_EQ(column_width(i), columns[i].second) << i;
    }
    const auto r5 = rows();
    ASSERT_EQ(r5.size(), 5u);
    const wchar_t* places[] = {L"1st", L"2nd", L"3rd", L"4th", L"5th"};
    for (int i = 0; i < 5; ++i) {
      // Empty places are filled with fixed texts. Their total has a colon before the thousandths,
      // where a run's total has a point, as in 1:00.000.
      EXPECT_EQ(r5[i], (std::vector<std::wstring>{places[i], L"No record", L"-", L"-", L"0:00:000", L"00.0", L"00.0",
                                                   L"00.0"}))
          << i;
    }
    EXPECT_EQ(note(), kNote) << "a missing file is no failure";
    const harness::Picture p = picture(board, "leaderboard-empty");
    // The strip is the top 24 pixels of the list. The bar of 100 is low on purpose of tolerance:
    // it tells drawn headers from a blank area without depending on the font.
    EXPECT_GT(painted(p, RECT{12, 136, w - 12, 160}, window_colour()), 100) << "the column headers";
  });
  s.then([&] { click(board, 2); });
  // -1 means the window closed with no quit message involved, in contrast to the last test, where
  // run returns 7.
  EXPECT_EQ(run(s), -1);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
  EXPECT_TRUE(harness::message_boxes().empty());
  EXPECT_EQ(GetFileAttributesW(path(L"Data\\time-trial.dat").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
}

TEST_F(LeaderboardWindow, UnreadableOrRefusedFilesShowTheNoteAndStayUnchanged) {
  std::string refused = image_of({make_lap_run(0, 0, 0, 4000)});
  // A single changed byte in an otherwise accepted image, so the refusal comes from the content
  // and not from the size.
  refused[16] = 7;  // records per track and car
  // The sizes cover both ends: nothing at all, one byte more than 1 MiB (1,048,576), and one byte
  // less than a full image. The refused image has the right size.
  const std::pair<const char*, std::string> cases[] = {
      {"0 bytes", ""},
      {"1,048,577 bytes", std::string(1048577, 'V')},
      {"refused by the parser", refused},
      {"a version-6 image one byte short", image_of({make_lap_run(0, 0, 0, 4000)}).substr(0, kTimeTrialFileSize - 1)},
  };
  for (const auto& [what, bytes] : cases) {
    start_with();
    // Written after the launcher has started, and still seen: the file is read when the window
    // opens, not at startup.
    write("Data\\time-trial.dat", bytes);
    ModalScript s = open_script();
    s.then([&] {
      EXPECT_EQ(note(), kLeaderboardReadFailed) << what;
      // A failed read still gives the five empty places; only the note tells it from a missing
      // file.
      EXPECT_TRUE(no_records()) << what;
      if (bytes.empty()) picture(board, "leaderboard-unreadable");
    });
    s.then([&] { key(VK_ESCAPE); });
    run(s);
    EXPECT_EQ(file_bytes(path(L"Data\\time-trial.dat")), bytes) << what;
    EXPECT_TRUE(harness::message_boxes().empty()) << what;
    // Run by hand to give each case a new launcher. The SetUp after the last case leaves the
    // fixture ready for the TearDown that the test framework calls itself.
    TearDown();
    SetUp();
  }
}

TEST_F(LeaderboardWindow, RunsFromTheFileAndARefillOnEverySelectionChange) {
  // Times count sixtieths of a second. The first run has 1234 + 600 + 3597 = 5431, or 90.517 s,
  // shown as 1:30.517; the second has 8003, or 2:13.383. Cars and gearboxes count from 0 here, but
  // the combo boxes begin with an "All" entry, so car 3 is entry 4.
  const std::string bytes = image_of({
      make_run(3, 3, 1, {{1234, 600, 3597}}, "AB 12   "),  // San Francisco, Ferret, manual: 1:30.517
      make_run(3, 0, 0, {{3, 4000, 4000}}, "CAR0    "),    // Stallion, automatic: 2:13.383
      make_lap_run(3, 3, 0, 9000),                           // Ferret, automatic: 2:30.000
      make_lap_run(0, 1, 1, 3600),                           // Las Vegas, Blackthorn, manual
  });
  start_with();
  write("Data\\time-trial.dat", bytes);
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(note(), kNote);
    const auto r = rows();
    ASSERT_EQ(r.size(), 5u);
    // 3600 sixtieths are one minute, in three sectors of 1200, or 20.0 each. The name keeps its
    // padding to eight characters.
    EXPECT_EQ(r[0], (std::vector<std::wstring>{L"1st", L"ACE     ", L"Blackthorn", L"Manual", L"1:00.000", L"20.0",
                                               L"20.0", L"20.0"}));
    // The three runs on track 3 must not appear under track 0.
    EXPECT_EQ(r[1][1], L"No record");
  });
  // Choosing and checking are separate steps, so that the window's own loop gets a turn between
  // them.
  s.then([&] { choose(board, kLeaderboardTrackId, 3); });
  s.then([&] {
    // Fastest first: 5431, 8003 and 9000 sixtieths, then empty places up to five.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"AB 12   ", L"CAR0    ", L"ACE     ", L"No record", L"No record"}));
    // Sectors are rounded to tenths: 1234 / 60 = 20.57 gives 20.6, and 3597 / 60 = 59.95 gives
    // 60.0, which is not carried into a minute.
    EXPECT_EQ(rows()[0], (std::vector<std::wstring>{L"1st", L"AB 12   ", L"Ferret", L"Manual", L"1:30.517", L"20.6",
                                                    L"10.0", L"60.0"}));
    EXPECT_EQ(rows()[1][4], L"2:13.383");
    picture(board, "leaderboard-runs");
  });
  s.then([&] { choose(board, kLeaderboardCarId, 4); });  // Ferret
  s.then([&] { EXPECT_EQ(names(), (std::vector<std::wstring>{L"AB 12   ", L"ACE     ", L"No record", L"No record", L"No record"})); });
  // The car stays on Ferret, so both filters apply and only the run of 9000 sixtieths is left.
  s.then([&] { choose(board, kLeaderboardGearboxId, 1); });  // Automatic
  s.then([&] {
    EXPECT_EQ(rows()[0][3], L"Automatic");
    EXPECT_EQ(rows()[0][4], L"2:30.000");
    EXPECT_EQ(rows()[1][1], L"No record");
  });
  // The gearbox choice survives a change of car, which leaves the one Stallion run with an
  // automatic.
  s.then([&] { choose(board, kLeaderboardCarId, 1); });  // Stallion, automatic
  s.then([&] { EXPECT_EQ(names()[0], L"CAR0    "); });
  s.then([&] { harness::click_close_box(board); });
  run(s, true);
  EXPECT_EQ(file_bytes(path(L"Data\\time-trial.dat")), bytes) << "only read";
}

TEST_F(LeaderboardWindow, ResizingKeepsTheMinimumAndMovesTheResizableControls) {
  start_with();
  ModalScript s = open_script();
  s.then([&] {
    // Too small in both directions, so each minimum is seen to hold: 700 x 300 becomes 850 x 440.
    SetWindowPos(board, nullptr, 0, 0, 700, 300, SWP_NOMOVE | SWP_NOZORDER);
    RECT r = {};
    GetWindowRect(board, &r);
    EXPECT_EQ(r.right - r.left, 850) << "refused below 850 x 440";
    EXPECT_EQ(r.bottom - r.top, 440);

    // An odd width, so that centring Close may have to round: with a client width of 1185, (1185 -
    // 96) / 2 is 544.
    SetWindowPos(board, nullptr, 0, 0, 1201, 640, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(board, &r);
    EXPECT_EQ(r.right - r.left, 1201);
    RECT c = {};
    GetClientRect(board, &c);
    const int w = c.right, h = c.bottom;
    const RECT track = harness::rect_in_parent(item(board, kLeaderboardTrackId));
    EXPECT_EQ(track.right - track.left, w - 24);
    const RECT lst = harness::rect_in_parent(list());
    EXPECT_EQ(lst.right - lst.left, w - 24);
    // The list's top stays at 136 and its bottom at h - 84, so its height is h - 220.
    EXPECT_EQ(lst.bottom - lst.top, h - 220);
    EXPECT_EQ(column_width(7), w - 666);
    // Shows that the width above came from the window's size and not from the lower limit of 100.
    EXPECT_GT(column_width(7), 100);
    const RECT n = harness::rect_in_parent(item(board, kLeaderboardNoteId));
    EXPECT_EQ(n.top, h - 76);
    EXPECT_EQ(n.right - n.left, w - 24);
    const RECT close = harness::rect_in_parent(item(board, 2));
    EXPECT_EQ(close.left, (w - 96) / 2);
    EXPECT_EQ(close.top, h - 44);
    const RECT car = harness::rect_in_parent(item(board, kLeaderboardCarId));
    EXPECT_EQ(car.left, 12) << "the car box keeps its place";
    EXPECT_EQ(car.right, 312);
    picture(board, "leaderboard-wide");
  });
  // The focus is on no button here, so Enter has to reach Close as the default button.
  s.then([&] { key(VK_RETURN); });
  run(s);
}

TEST_F(LeaderboardWindow, APausedGameStaysPausedAndARunningOneResumes) {
  start_with();
  install_host();
  // A newly installed game is paused, which makes this first half the case where the window has no
  // pause of its own to undo.
  ASSERT_EQ(game_paused, 1u);
  ModalScript s = open_script();
  s.then([&] { key(VK_ESCAPE); });
  run(s);
  EXPECT_EQ(game_paused, 1u) << "paused before, paused after";

  enter_play_mode();
  ASSERT_EQ(game_paused, 0u);
  ModalScript running = open_script();
  running.then([&] {
    // The window took this pause itself, so it must also end it; the check after the call looks
    // for 0.
    EXPECT_EQ(game_paused, 1u);
    EXPECT_EQ(text_of(harness::control(1007)), L"Paused while Leaderboard is open.");
  });
  running.then([&] { key(VK_ESCAPE); });
  // Play hides the toolbar and the menu, so no player opens the window while the game runs: its
  // entry is called, for the pause it takes and gives back.
  running.start();
  // Returns only after the Escape step has closed the window, so the two checks below see the
  // state it leaves behind.
  open_leaderboard();
  EXPECT_TRUE(running.finished());
  EXPECT_EQ(game_paused, 0u) << "resumed by the window that paused it";
  enter_launcher_mode(nullptr);
}

TEST_F(LeaderboardWindow, WithAGameTheRowsComeFromTheHostsStore) {
  // Contents that would bring up the failure note if the window read the file, so the ordinary
  // note proves that it did not.
  write("Data\\time-trial.dat", "not a time-trial file");
  start_with();
  install_host();
  // 7261 sixtieths are 121.017 s, shown as 2:01.017. The sectors fit a split into 2420, 2420 and
  // 2421: 40.33 gives 40.3 and 40.35 gives 40.4.
  const std::string bytes = image_of({make_lap_run(9, 2, 1, 7261)});
  char reason[256] = {};
  ASSERT_EQ(host_parse_time_trial(current_host, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason,
                                  sizeof reason),
            1)
      << reason;
  ModalScript s = open_script();
  // The window opens on track 0, where the store has no run, so the track must be chosen first.
  s.then([&] { choose(board, kLeaderboardTrackId, 9); });
  s.then([&] {
    EXPECT_EQ(note(), kNote) << "the file is not read with a game";
    EXPECT_EQ(rows()[0], (std::vector<std::wstring>{L"1st", L"ACE     ", L"Lance", L"Manual", L"2:01.017", L"40.3",
                                                    L"40.3", L"40.4"}));
    EXPECT_EQ(rows()[1][1], L"No record");
  });
  s.then([&] { key(VK_ESCAPE); });
  run(s);
}

TEST_F(LeaderboardWindow, AQuitMessageEndsTheRunAndIsPostedAgain) {
  start_with();
  ModalScript s = open_script();
  // The window's own loop takes this message out of the queue. Unless it is posted again with the
  // same code, the launcher's main loop would never see it and would keep running; run returning 7
  // shows that it arrived.
  s.then([] { PostQuitMessage(7); });
  EXPECT_EQ(run(s), 7);
  EXPECT_FALSE(FindWindowW(kLeaderboardClass, nullptr)) << "destroyed before open_leaderboard returned";
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
}

}  // namespace
