// Snapshot slots and the Save/Load Snapshot window over a game from the synthetic cartridge,
// driven with real keys and commands: the window and its controls, a save and a load that
// brings the frame back, the quick keys on the current slot, the labels and their colours,
// refused saves and loads that keep the window open, the pause and resume around the window,
// the commands without a game, a blocked Saves folder and a quit message during the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bus.h"
#include "harness/window_harness.h"
#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"
#include "modal_script.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"

namespace {

using harness::control;
using harness::text_of;

// Runs the real front end on a small fake game and compares what the user sees with the game's
// state. The fixture starts the program, loads the cartridge and puts its own procedure over the
// status line, so that texts soon replaced can still be checked. A snapshot window blocks the call
// that opens it, so its checks are queued in a ModalScript first and run while the key press is
// being delivered. Slot n has button 4999 + n and label 5099 + n. Number 1007 is the status text
// in both windows, so the parent decides which one is meant.
constexpr ContextKey kPowerOn = fake_key(1, 1, 1, 0x00, 0x8000);
constexpr ContextKey kSpin = fake_key(1, 1, 1, 0x00, 0x8001);
constexpr wchar_t kNoGame[] = L"Load and run the ROM before using snapshots.";
constexpr wchar_t kRemainsPaused[] = L"Snapshot window closed. The game remains paused.";
constexpr wchar_t kSavesFailed[] = L"The Saves folder could not be created beside Launcher.exe.";
constexpr COLORREF kGreen = RGB(0, 120, 35);
constexpr COLORREF kRed = RGB(190, 0, 0);

// The address handed to fake_retire, 0x8001, is the one in kSpin, whose case SetUp registers with
// fake_spin. A failed write ends the step before that.
int power_on(StaticCore* core) { return bus_write8(core, 0x002100, 0x0F) && fake_retire(core, 0x8001); }

// Gives 0 while no game is loaded, so it can be called at any time.
uint32_t frames() { return current_host ? static_cast<uint32_t>(host_frame_number(current_host)) : 0; }

// Every text the status line is given, with the pause flag and the presented count then.
struct StatusEntry {
  std::wstring text;
  // Taken before the text is set, which shows whether a message came before or after the pause or
  // the resume.
  uint32_t paused;
  uint64_t presented;
};
std::vector<StatusEntry> g_status;
// The status control's own procedure, stored when start_with replaces it; recording_proc passes
// each message on to it.
WNDPROC g_status_proc = nullptr;
LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  // The text is copied because the pointer is good only while the message is handled. The entry is
  // added before the control changes its text.
  if (message == WM_SETTEXT && param) g_status.push_back({reinterpret_cast<const wchar_t*>(param), game_paused, g_fps_stats.presented_count});
  return CallWindowProcW(g_status_proc, window, message, word, param);
}

class SnapshotWindow : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kPowerOn, power_on, 4);
    fake_case(kFakeRomWide, kSpin, fake_spin, 4);
    // The list is global and would otherwise still hold the texts of the test before.
    g_status.clear();
  }
  // The base goes first: messages that reach the status control while it shuts down still pass
  // through recording_proc, which needs the stored procedure.
  void TearDown() override {
    FrontendTest::TearDown();
    g_status_proc = nullptr;
  }

  // Starts the front end with the cartridge in Rom (or none) and the extra General lines.
  void start_with(bool game, const std::string& settings = "") {
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + settings);
    if (game) {
      const std::vector<uint8_t> image = synthetic_cartridge();
      write("Rom\\game.sfc", std::string(image.begin(), image.end()));
    }
    ASSERT_EQ(start(), 1);
    SetForegroundWindow(g_main_window);
    // The control exists only after start, so texts set during the start-up are not in the list.
    g_status_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control(1007), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_proc)));
    if (!game) return;
    harness::click_now(harness::control(1001));
    harness::pump();
    // The load runs on a thread of its own; both the active flag and the thread must be gone
    // before the result is looked at.
    ASSERT_TRUE(harness::run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
    // A load can also end in failure, and then the status line holds the reason.
    ASSERT_NE(current_host, nullptr) << text_of(control(1007));
    run_frames(5);
  }
  // Waits for at least n more frames, since several may pass between two looks: from frame 5, n =
  // 20 ends at 25 or later. A paused game would run into the 5000 limit and fail.
  void run_frames(uint32_t n) {
    const uint32_t target = frames() + n;
    ASSERT_TRUE(harness::run_until([&] { return frames() >= target; }, 5000)) << frames();
  }
  void pause_game() {
    harness::press_keys({VK_ESCAPE});
    harness::pump();
    ASSERT_EQ(game_paused, 1u);
  }

  // Presses the key (SendInput) and delivers the queue, running whatever window the key opens.
  // The quit message's code, or -1 when none came.
  static int press(UINT key) {
    harness::press_keys({key});
    int exit_code = -1;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // PeekMessageW hands out WM_QUIT like any other message, so it is picked out here and not
      // routed. The loop goes on until the queue is empty.
      if (msg.message == WM_QUIT) {
        exit_code = static_cast<int>(msg.wParam);
        continue;
      }
      route_queued_message(&msg);
    }
    return exit_code;
  }
  // F2 or F3 with the script's steps running inside the window; the quit code or -1.
  int open(UINT key, ModalScript& s) {
    s.start();
    const int quit = press(key);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(FindWindowW(kSnapshotWindowClass, nullptr), nullptr) << "the window is gone when it returns";
    return quit;
  }
  // The first step waits until the window can be found and stores its handle, which the later
  // steps read through the fixture.
  ModalScript script() {
    ModalScript s(kSnapshotWindowClass);
    s.until("the Snapshot window", [this] { return (window = FindWindowW(kSnapshotWindowClass, nullptr)) != nullptr; });
    return s;
  }

  static HWND item(HWND w, int id) { return GetDlgItem(w, id); }
  // Only sends the key. The open window's own loop has to handle it, so its effect is checked in a
  // later step or after the window has closed.
  static void key(UINT vk) { harness::press_keys({vk}); }
  // Walks from the top of the z-order down, which is also the order in which Tab moves, so the
  // list can be compared with a table by index.
  static std::vector<HWND> children(HWND w) {
    std::vector<HWND> list;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    return list;
  }
  // A static control's text colour and brush, as the window answers its colour request; slot 0
  // asks for the status text.
  static COLORREF label_colour(HWND w, int slot, LRESULT* brush = nullptr, int* mode = nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    // An unlikely colour is put in first, so a window that sets none is not mistaken for one that
    // answers with black. The mode needs no such step: a new DC is opaque, so TRANSPARENT must
    // come from the window.
    SetTextColor(dc, RGB(1, 2, 3));
    const LRESULT b = SendMessageW(w, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                   reinterpret_cast<LPARAM>(item(w, slot ? 5099 + slot : 1007)));
    const COLORREF colour = GetTextColor(dc);
    if (brush) *brush = b;
    if (mode) *mode = GetBkMode(dc);
    DeleteDC(dc);
    return colour;
  }
  // The label the window should show for a saved slot, from its file's time.
  std::wstring saved_label(int slot, const wchar_t* tail) const {
    const std::wstring file = path(L"Saves\\snapshot-slot-" + std::to_wstring(slot) + L".scsnap");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    FILETIME local;
    SYSTEMTIME calendar;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &calendar);
    wchar_t date[64], time[64];
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &calendar, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &calendar, nullptr, time, 64);
    return std::wstring(L"Saved ") + date + L" " + time + tail;
  }
  // A folder with the slot's name does not count as a saved slot.
  bool slot_file(int slot) const {
    return std::filesystem::is_regular_file(path(L"Saves\\snapshot-slot-" + std::to_wstring(slot) + L".scsnap"));
  }
  bool saw(const std::wstring& text) const {
    for (const StatusEntry& e : g_status)
      if (e.text == text) return true;
    return false;
  }
  // Points at the first entry with exactly this text. The pointer dies when the list grows or is
  // cleared, so use it before the next status text can arrive.
  const StatusEntry* find(const std::wstring& text) const {
    for (const StatusEntry& e : g_status)
      if (e.text == text) return &e;
    return nullptr;
  }

  // Keeps its value after the window has closed, so a test can ask whether the handle is still a
  // window. The next script to run replaces it.
  HWND window = nullptr;
};

TEST_F(SnapshotWindow, TheSaveWindowAndItsControls) {
  // Slot 3 is stored so that the focus check below cannot pass on the first button by chance: 5000
  // + 3 - 1 = 5002.
  start_with(true, "SnapshotSlot=3\r\n");
  struct Control {
    const wchar_t* window_class;
    int id;
    const wchar_t* text;
    DWORD style;  // the kind bits (low four) and tab stop
  };
  // In child order: the instructions, a button and a label for each slot, the status text and
  // Close. The places array further down has the same order, so one index serves all three lists.
  const Control table[] = {
      {L"Static", 5200,
       L"Choose a numbered slot to save the current paused game. Snapshots are stored in the Saves folder beside "
       L"Launcher.exe.",
       SS_LEFT},
      {L"Button", 5000, L"&1", BS_PUSHBUTTON | WS_TABSTOP}, {L"Static", 5100, L"Empty slot", SS_LEFT},
      {L"Button", 5001, L"&2", BS_PUSHBUTTON | WS_TABSTOP}, {L"Static", 5101, L"Empty slot", SS_LEFT},
      {L"Button", 5002, L"&3", BS_PUSHBUTTON | WS_TABSTOP}, {L"Static", 5102, L"Empty slot", SS_LEFT},
      {L"Button", 5003, L"&4", BS_PUSHBUTTON | WS_TABSTOP}, {L"Static", 5103, L"Empty slot", SS_LEFT},
      {L"Button", 5004, L"&5", BS_PUSHBUTTON | WS_TABSTOP}, {L"Static", 5104, L"Empty slot", SS_LEFT},
      {L"Static", 1007, L"No snapshot action has been performed.", SS_LEFT},
      {L"Button", 5201, L"&Close", BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
  ModalScript s = script();
  s.then([&] {
    EXPECT_EQ(text_of(window), L"Save Snapshot");
    EXPECT_EQ(GetWindow(window, GW_OWNER), g_main_window);
    // The disabled owner is what makes the window modal; it must be enabled again by the time open
    // returns.
    EXPECT_FALSE(IsWindowEnabled(g_main_window));
    EXPECT_EQ(game_paused, 1u);
    RECT main_rect = {};
    GetWindowRect(g_main_window, &main_rect);
    EXPECT_EQ(text_of(control(1007)), L"Paused while the Snapshot window is open.");
    const DWORD style = static_cast<DWORD>(harness::style_of(window));
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE), static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    const LONG ex = harness::ex_style_of(window);
    EXPECT_EQ(ex & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT), WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT r = {};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 720);
    EXPECT_EQ(r.bottom - r.top, 480);
    // Half of the spare width goes on each side: a main window 1000 wide at 100 puts this one at
    // 100 + 280 / 2 = 240.
    EXPECT_EQ(r.left, main_rect.left + (main_rect.right - main_rect.left - 720) / 2) << "centred on the main window";
    EXPECT_EQ(r.top, main_rect.top + (main_rect.bottom - main_rect.top - 480) / 2);
    EXPECT_EQ(GetFocus(), item(window, 5002)) << "the current slot's button";

    const std::vector<HWND> list = children(window);
    ASSERT_EQ(list.size(), std::size(table));
    RECT client = {};
    GetClientRect(window, &client);
    // Laid out from the client area that the window really got, since the frame and caption take
    // their part of the 720 by 480.
    const SnapshotLayout layout = snapshot_layout(client.right, client.bottom);
    const Rect32* places[] = {&layout.instructions, &layout.buttons[0], &layout.labels[0], &layout.buttons[1],
                              &layout.labels[1],    &layout.buttons[2], &layout.labels[2], &layout.buttons[3],
                              &layout.labels[3],    &layout.buttons[4], &layout.labels[4], &layout.status,
                              &layout.close};
    for (size_t i = 0; i < list.size(); ++i) {
      const Control& c = table[i];
      HWND h = list[i];
      EXPECT_EQ(harness::class_of(h), c.window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(h), c.id) << i;
      EXPECT_EQ(text_of(h), c.text) << i;
      const DWORD st = static_cast<DWORD>(harness::style_of(h));
      EXPECT_EQ(st & (0xF | WS_TABSTOP), c.style) << i;
      // Picks the slot labels at 2, 4, 6, 8 and 10 and the status text at 11. The instructions at
      // 0 are also a static control, but are not asked for this style.
      if (i >= 2 && i <= 11 && c.window_class[0] == L'S') {
        EXPECT_NE(st & SS_CENTERIMAGE, 0u) << i << ": centred vertically";
      }
      EXPECT_TRUE(harness::visible(h)) << i;
      EXPECT_TRUE(harness::enabled(h)) << i << ": every button is enabled in the Save window";
      EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))) << i;
      const RECT p = harness::rect_in_parent(h);
      EXPECT_EQ(p.left, places[i]->left) << i;
      EXPECT_EQ(p.top, places[i]->top) << i;
      EXPECT_EQ(p.right, places[i]->right) << i;
      EXPECT_EQ(p.bottom, places[i]->bottom) << i;
    }
    EXPECT_EQ(harness::rect_in_parent(item(window, 5201)).left, client.right / 2 - 58);
    EXPECT_EQ(label_colour(window, 1), GetSysColor(COLOR_WINDOWTEXT)) << "no colours of its own in the Save window";

    const harness::Picture p = harness::capture_client(window);
    // A picture is kept only when the environment names a folder; the checks work on the capture
    // in memory.
    if (const char* folder = std::getenv("VANTORIX_PICTURE_DIR")) harness::save_png(p, std::string(folder) + "/snapshot-save-window.png");
    ASSERT_EQ(p.width, client.right);
    const COLORREF wc = GetSysColor(COLOR_WINDOW);
    // A COLORREF has red in its lowest byte, while the picture's pixels have it above green and
    // blue, so the bytes are put in the other order before comparing.
    const uint32_t background = static_cast<uint32_t>(GetRValue(wc)) << 16 | GetGValue(wc) << 8 | GetBValue(wc);
    int inked = 0;
    // The area is the start of slot 1's label in the layout. Counting pixels that differ from the
    // background shows that text was drawn without depending on the shape of the letters.
    for (int x = 104; x < 300; ++x)
      for (int y = 88; y < 114; ++y) inked += p.at(x, y) != background;
    EXPECT_GT(inked, 20) << "slot 1's label is painted";
    // The point lies inside slot 1's button, which spans 24 to 86 across and 82 to 116 down.
    EXPECT_NE(p.at(26, 100), background) << "slot 1's button";

    // Tab and Shift+Tab walk the tab stops.
    key(VK_TAB);
  });
  s.then([&] {
    EXPECT_EQ(GetFocus(), item(window, 5003));
    harness::press_keys({VK_SHIFT, VK_TAB});
  });
  s.then([&] {
    EXPECT_EQ(GetFocus(), item(window, 5002));
    key(VK_ESCAPE);
  });
  EXPECT_EQ(open(VK_F2, s), -1);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
  EXPECT_EQ(game_paused, 0u) << "the running game resumes on close";
  // Slot 3's button had the focus when Escape was pressed, and still nothing was saved.
  EXPECT_FALSE(std::filesystem::exists(path(L"Saves\\snapshot-slot-3.scsnap")));
}

TEST_F(SnapshotWindow, ASavedSlotLoadsBackItsFrame) {
  start_with(true);
  ModalScript save = script();
  uint32_t saved_at = 0;
  save.then([&] {
    // The game is paused while the window is open, so this is the frame the save will hold.
    saved_at = frames();
    key('3');  // the slot button's letter
  });
  open(VK_F2, save);
  ASSERT_TRUE(slot_file(3)) << text_of(control(1007));
  const std::wstring file = path(L"Saves\\snapshot-slot-3.scsnap");
  EXPECT_TRUE(saw(L"Snapshot slot 3 saved at frame " + std::to_wstring(saved_at) + L": " + file));
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"3");
  EXPECT_EQ(loaded_snapshot_slot, -1) << "saving marks nothing loaded";

  // The game must move on first, or finding the saved frame number afterwards would prove nothing.
  run_frames(20);
  // Leaves only the texts of the load for find to search.
  g_status.clear();
  ModalScript load = script();
  load.then([&] {
    EXPECT_TRUE(harness::enabled(item(window, 5002)));
    EXPECT_FALSE(harness::enabled(item(window, 5000))) << "an empty slot";
    SetFocus(item(window, 5000 + 3 - 1));
    key('3');  // the button's mnemonic
  });
  open(VK_F3, load);
  // Read before run_frames lets the game go on, so the number must match exactly and not merely be
  // near.
  EXPECT_EQ(frames(), saved_at) << "the saved frame is back";
  EXPECT_EQ(loaded_snapshot_slot, 3);
  const StatusEntry* loaded = find(L"Snapshot slot 3 loaded at frame " + std::to_wstring(saved_at) + L".");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->paused, 1u) << "paused while loading";
  EXPECT_EQ(game_paused, 0u) << "a load through the window resumes the game";
  // The frame number has just jumped back, so a rate measured from the old sample would be
  // meaningless. The new sample starts at the loaded frame and at the count presented when the
  // load was reported.
  EXPECT_EQ(g_fps_stats.sample_time, 0u) << "the frame-rate sample restarts";
  EXPECT_EQ(g_fps_stats.sample_frame, saved_at);
  EXPECT_EQ(g_fps_stats.presented_at_sample, loaded->presented);
  // Room for 32 frames of two samples each.
  int16_t samples[64];
  EXPECT_EQ(host_read_audio_frames(current_host, samples, 32), 0u) << "nothing of the old state is queued";
  run_frames(3);
  EXPECT_GE(frames(), saved_at + 3) << "the game runs on from the loaded frame";
}

TEST_F(SnapshotWindow, QuickKeysActOnTheCurrentSlotAndAnOutOfRangeSlotIsSlotOne) {
  start_with(true);
  // Written straight into the settings in memory, so the range is applied when the slot is used
  // and not only when the file is read.
  for (uint32_t stored : {0u, 9u}) {
    g_frontend_settings.snapshot_slot = stored;
    g_status.clear();
    // The quick keys are meant for the main window, so the focus is put there and not left on a
    // control.
    SetFocus(g_main_window);
    press('1');
    EXPECT_TRUE(slot_file(1)) << stored;
    // The pause, the result and the resume each set a text, in this order.
    ASSERT_GE(g_status.size(), 3u) << stored;
    EXPECT_EQ(g_status[0].text, L"Paused while saving the current snapshot.") << stored;
    EXPECT_EQ(g_status[1].text.rfind(L"Snapshot slot 1 saved at frame ", 0), 0u) << stored;
    EXPECT_EQ(game_paused, 0u) << stored << ": resumed";
    // The slot really used is stored, which replaces the number outside the range.
    EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"1") << stored;
    // Without this the second round would find the first round's file and pass even if nothing was
    // saved.
    std::filesystem::remove(path(L"Saves\\snapshot-slot-1.scsnap"));
  }

  // The window's focus starts on slot 1 as well.
  g_frontend_settings.snapshot_slot = 9;
  ModalScript s = script();
  s.then([&] {
    EXPECT_EQ(GetFocus(), item(window, 5000));
    key(VK_ESCAPE);
  });
  open(VK_F2, s);

  // Key 2 on an empty slot: paused, the text, resumed.
  g_frontend_settings.snapshot_slot = 4;
  g_status.clear();
  SetFocus(g_main_window);
  press('2');
  ASSERT_GE(g_status.size(), 3u);
  EXPECT_EQ(g_status[0].text, L"Paused while loading the current snapshot.");
  EXPECT_EQ(g_status[1].text, L"Snapshot slot 4 is empty.");
  // The reason is given while the game is still paused; after it the game resumes although nothing
  // was loaded.
  EXPECT_EQ(g_status[1].paused, 1u);
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(loaded_snapshot_slot, -1);

  // The menu commands act in any state; from a paused game it stays paused.
  pause_game();
  g_frontend_settings.snapshot_slot = 5;
  harness::choose_menu_item(1024);
  harness::pump();
  EXPECT_TRUE(slot_file(5));
  EXPECT_EQ(game_paused, 1u);
  harness::choose_menu_item(1025);
  harness::pump();
  EXPECT_EQ(loaded_snapshot_slot, 5);
  // The direct command restores the state it found. A load through the window differs: it resumes
  // a paused game too.
  EXPECT_EQ(game_paused, 1u);
  EXPECT_EQ(text_of(control(1007)).rfind(L"Snapshot slot 5 loaded at frame ", 0), 0u);

  // A reset clears the mark.
  harness::click_now(harness::control(1018));
  harness::pump();
  EXPECT_EQ(loaded_snapshot_slot, -1);
}

TEST_F(SnapshotWindow, LoadLabelsMarkTheLoadedSlotInGreenAndTheRestInRed) {
  start_with(true);
  pause_game();
  // Saved directly, without a window or a key; slots 3 and 5 stay empty for the checks of disabled
  // buttons.
  for (int slot : {1, 2, 4}) ASSERT_EQ(save_snapshot_slot(slot), 1) << text_of(control(1007));

  ModalScript first = script();
  first.then([&] {
    EXPECT_EQ(text_of(window), L"Load Snapshot");
    EXPECT_EQ(text_of(item(window, 5200)),
              L"Choose a numbered slot to load. Green means currently loaded; red means not loaded. Empty slots are "
              L"disabled.");
    for (int slot = 1; slot <= 5; ++slot) {
      const bool saved = slot != 3 && slot != 5;
      EXPECT_EQ(harness::enabled(item(window, 4999 + slot)), saved) << slot;
      EXPECT_EQ(text_of(item(window, 5099 + slot)), saved ? saved_label(slot, L" - Not loaded") : L"Empty slot - Not loaded")
          << slot;
      LRESULT brush = 0;
      int mode = 0;
      // Empty slots are red as well: the colour says only whether the slot is the loaded one.
      EXPECT_EQ(label_colour(window, slot, &brush, &mode), kRed) << slot;
      EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW))) << slot;
      EXPECT_EQ(mode, TRANSPARENT) << slot;
    }
    EXPECT_EQ(label_colour(window, 0), GetSysColor(COLOR_WINDOWTEXT)) << "the status text keeps the default colours";
    key('2');
  });
  open(VK_F3, first);
  EXPECT_EQ(loaded_snapshot_slot, 2);
  EXPECT_EQ(game_paused, 0u) << "a load resumes even a paused game";

  ModalScript second = script();
  second.then([&] {
    for (int slot : {1, 2, 4}) {
      // The mark from the first window outlives it and is read again when the next one opens.
      EXPECT_EQ(text_of(item(window, 5099 + slot)), saved_label(slot, slot == 2 ? L" - Loaded" : L" - Not loaded"))
          << slot;
      EXPECT_EQ(label_colour(window, slot), slot == 2 ? kGreen : kRed) << slot;
    }
    EXPECT_EQ(label_colour(window, 3), kRed);
    const harness::Picture p = harness::capture_client(window);
    if (const char* folder = std::getenv("VANTORIX_PICTURE_DIR")) harness::save_png(p, std::string(folder) + "/snapshot-load-window.png");
    int green = 0, red = 0;
    // Slot 2's label is one row, 52, below slot 1's. The pixel value 0x007823 is RGB(0, 120, 35),
    // and 0xBE0000 below is RGB(190, 0, 0). Only pixels of exactly that colour count, so blended
    // edges of letters are left out and a low limit is enough.
    for (int y = 88 + 52; y < 114 + 52; ++y)
      for (int x = 104; x < p.width; ++x) green += p.at(x, y) == 0x007823u;
    for (int y = 88; y < 114; ++y)
      for (int x = 104; x < p.width; ++x) red += p.at(x, y) == 0xBE0000u;
    EXPECT_GT(green, 10) << "slot 2's label is painted green";
    EXPECT_GT(red, 10) << "slot 1's label is painted red";
    key(VK_ESCAPE);
  });
  open(VK_F3, second);

  // The Save window: no loaded state, and a save leaves the mark where it was.
  ModalScript save = script();
  save.then([&] {
    for (int slot = 1; slot <= 5; ++slot) {
      EXPECT_TRUE(harness::enabled(item(window, 4999 + slot))) << slot;
      const bool saved = slot != 3 && slot != 5;
      EXPECT_EQ(text_of(item(window, 5099 + slot)), saved ? saved_label(slot, L"") : L"Empty slot") << slot;
    }
    key('5');
  });
  open(VK_F2, save);
  EXPECT_TRUE(slot_file(5));
  // Slot 5 now holds the newest save, yet slot 2 is still the one last loaded.
  EXPECT_EQ(loaded_snapshot_slot, 2);
}

TEST_F(SnapshotWindow, RefusedSavesAndLoadsKeepTheWindowOpenWithTheReason) {
  start_with(true);
  pause_game();
  ASSERT_EQ(save_snapshot_slot(1), 1);
  // A file cannot be written where a folder has the same name, so the save to slot 2 must fail.
  std::filesystem::create_directories(path(L"Saves\\snapshot-slot-2.scsnap"));  // a folder in the file's place
  // The slot counts as filled and its button is enabled, but the content is refused when it is
  // loaded.
  write("Saves\\snapshot-slot-4.scsnap", "VXSNAP, but not a snapshot");
  const uint32_t before = frames();

  ModalScript save = script();
  save.then([&] { key('2'); });
  // The key is only queued by the step before, so this waits until the window's status text is no
  // longer its first one.
  save.until("the save's reason", [&] {
    return text_of(item(window, 1007)) != L"No snapshot action has been performed.";
  });
  save.then([&] {
    const std::wstring reason = text_of(control(1007));
    EXPECT_FALSE(reason.empty());
    // Searching from position 0 looks only at the start. The texts for a save, a load and an empty
    // slot begin with these words, so a reason must not.
    EXPECT_EQ(reason.rfind(L"Snapshot slot", 0), std::wstring::npos) << reason;
    EXPECT_EQ(text_of(item(window, 1007)), reason);
    key(VK_ESCAPE);
  });
  open(VK_F2, save);
  EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"2") << "a failed save still makes its slot current";
  // Closing the window puts its own text over the reason in the main window.
  EXPECT_EQ(text_of(control(1007)), kRemainsPaused);

  ModalScript load = script();
  load.then([&] {
    // Empty when the window opened, which makes the change after the refresh visible.
    EXPECT_FALSE(harness::enabled(item(window, 5004)));
    // Slot 5 appears while the window is open; the refresh after the failure shows it.
    std::filesystem::copy_file(path(L"Saves\\snapshot-slot-1.scsnap"), path(L"Saves\\snapshot-slot-5.scsnap"));
    key('4');
  });
  load.until("the load's reason", [&] {
    return text_of(item(window, 1007)) != L"No snapshot action has been performed.";
  });
  load.then([&] {
    const std::wstring reason = text_of(control(1007));
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason, L"Snapshot load failed.") << "the host's reason";
    EXPECT_EQ(reason.rfind(L"Snapshot slot", 0), std::wstring::npos) << reason;
    EXPECT_EQ(text_of(item(window, 1007)), reason);
    EXPECT_TRUE(harness::enabled(item(window, 5004))) << "the list was refreshed";
    EXPECT_EQ(text_of(item(window, 5104)), saved_label(5, L" - Not loaded"));
    key(VK_ESCAPE);
  });
  open(VK_F3, load);
  // The game was paused throughout, so the same number means that the refused load did not touch
  // it.
  EXPECT_EQ(frames(), before) << "the game is unchanged";
  EXPECT_EQ(loaded_snapshot_slot, -1);
  EXPECT_EQ(game_paused, 1u);
  // The refused load makes its slot current too, as the refused save did with slot 2.
  EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"4");
}

TEST_F(SnapshotWindow, FromAPausedGameEscapeKeepsItPausedAndALoadResumesIt) {
  start_with(true);
  pause_game();
  ASSERT_EQ(save_snapshot_slot(2), 1);
  // Some control other than the main window gets the focus, so that its return can be told from a
  // default.
  SetFocus(control(1018));
  ModalScript escape = script();
  escape.then([&] { key(VK_ESCAPE); });
  open(VK_F3, escape);
  EXPECT_EQ(game_paused, 1u);
  EXPECT_EQ(text_of(control(1007)), kRemainsPaused);
  EXPECT_EQ(GetFocus(), control(1018)) << "the focus goes back where it was";

  ModalScript close = script();
  // Close must end the same way as Escape: the paused game stays paused.
  close.then([&] { harness::click_now(item(window, 5201)); });
  open(VK_F2, close);
  EXPECT_EQ(game_paused, 1u) << "Close";

  ModalScript load = script();
  load.then([&] { harness::click_now(item(window, 5001)); });
  open(VK_F3, load);
  EXPECT_EQ(loaded_snapshot_slot, 2);
  EXPECT_EQ(game_paused, 0u);
}

TEST_F(SnapshotWindow, WithoutAGameNothingOpensAndNothingIsStored) {
  start_with(false);
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"F2", [] { press(VK_F2); }},
      {"F3", [] { press(VK_F3); }},
      {"Save Current Snapshot", [] { harness::choose_menu_item(1024); harness::pump(); }},
      {"Load Current Snapshot", [] { harness::choose_menu_item(1025); harness::pump(); }},
  };
  for (const auto& c : cases) {
    // Each case has to set the text anew; otherwise the message of the case before would satisfy
    // the check.
    set_status(L"before");
    SetFocus(g_main_window);
    c.act();
    EXPECT_EQ(text_of(control(1007)), kNoGame) << c.what;
    EXPECT_EQ(FindWindowW(kSnapshotWindowClass, nullptr), nullptr) << c.what;
  }
  // The refusal comes before the slot is stored and before the folder is made, so neither leaves a
  // trace.
  EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"<missing>");
  EXPECT_FALSE(std::filesystem::exists(path(L"Saves")));
  EXPECT_TRUE(harness::message_boxes().empty());
}

TEST_F(SnapshotWindow, ABlockedSavesFolderIsReportedAndNothingPauses) {
  // A file with the folder's name keeps the folder from being created. It is written before the
  // start, so it is there for the first attempt.
  write("Saves", "a file where the folder belongs");
  start_with(true);
  harness::clear_message_boxes();
  SetFocus(g_main_window);
  // The folder is needed before the window opens, so a failure shows a box owned by the main
  // window, and the game runs on.
  press(VK_F3);
  ASSERT_EQ(harness::message_boxes().size(), 1u);
  EXPECT_EQ(harness::message_boxes()[0].text, kSavesFailed);
  EXPECT_EQ(harness::message_boxes()[0].caption, L"Vantorix: Belmorrian Edition (SNES)");
  EXPECT_EQ(harness::message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(harness::message_boxes()[0].owner, g_main_window);
  EXPECT_EQ(game_paused, 0u) << "nothing was paused";
  EXPECT_EQ(FindWindowW(kSnapshotWindowClass, nullptr), nullptr);

  g_status.clear();
  SetFocus(g_main_window);
  press('1');
  // Looked up among the recorded texts, because a later one may already have replaced it on the
  // status line.
  EXPECT_TRUE(saw(kSavesFailed));
  EXPECT_EQ(game_paused, 0u);
  // The slot number is kept in settings.ini, outside the blocked folder, and is stored although
  // nothing could be saved.
  EXPECT_EQ(ini(L"General", L"SnapshotSlot"), L"1");
}

TEST_F(SnapshotWindow, AQuitMessageEndsTheWindowAndIsPostedAgain) {
  start_with(true);
  pause_game();
  ModalScript s = script();
  // The window's own loop receives this message, not the loop in press.
  s.then([] { PostQuitMessage(7); });
  // The code 7 reaches press only if the window posts the quit message again after closing; had it
  // kept the message, open would return -1.
  EXPECT_EQ(open(VK_F2, s), 7);
  EXPECT_FALSE(IsWindow(window));
  // The main window must be usable again on this way out too, as after Escape or Close.
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
  EXPECT_EQ(text_of(control(1007)), kRemainsPaused);
}

}  // namespace
