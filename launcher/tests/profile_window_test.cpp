// The Profile window, driven from inside its own loop: its controls, the default profile of
// both slots without a file, a typed name saved in upper case and shown again, the refused
// names, the preset texts, a blocked Data folder, an invalid file, the save through a running
// game with the reset prompt, and a quit message during the run.
#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host_player_files.h"
#include "host/player_files.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/profile_window.h"
#include "tool_window_fixture.h"

namespace {

using harness::text_of;

// Compared with the whole text of the assignments box, so the line breaks must be CR LF, as a
// multi-line edit control keeps them.
constexpr wchar_t kTypeA[] = L"Accelerate: X\r\nBrake: Y\r\nShift up: R; shift down: L\r\nNitro: A\r\nSteer: D-pad Left / Right";
constexpr wchar_t kTypeB[] =
    L"Accelerate: B\r\nBrake: X\r\nShift up: A; shift down: Y\r\nNitro: Start\r\nSteer: D-pad Right / Left (reversed)";

// Every text the status line is given, recorded through its window procedure (resuming the
// game replaces the profile's text with its own).
std::vector<std::wstring> g_status_texts;
// The procedure the status line had before recording_proc took its place. Messages are handed on
// to it, so the control still stores and draws its text.
WNDPROC g_status_proc = nullptr;
// WM_SETTEXT carries a pointer to the sender's text, which need not outlive the message, so the
// text is copied here before the message is passed on.
LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == WM_SETTEXT && param) g_status_texts.emplace_back(reinterpret_cast<const wchar_t*>(param));
  return CallWindowProcW(g_status_proc, window, message, word, param);
}
// Looks for the whole text anywhere in the recording. It tells that a text was shown, not when or
// in what order.
bool saw_status(const std::wstring& text) {
  for (const auto& t : g_status_texts)
    if (t == text) return true;
  return false;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which fails a comparison with expected contents.
std::string file_bytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A test queues steps on a script from open_script and hands it to run, which opens the window.
// The steps then act while that call is still busy inside the window's own loop, so whatever must
// be true before the window opens has to be set up before run.
class ProfileWindow : public ToolWindowTest {
 protected:
  // The first step waits for the window and stores its handle in the profile member as a side
  // effect. Later steps read the member when they run, not when they are queued, so they see the
  // handle found here.
  ModalScript open_script() {
    ModalScript s = script(kProfileClass);
    s.until("the Profile window", [this] { return (profile = FindWindowW(kProfileClass, nullptr)) != nullptr; });
    return s;
  }
  // The menu command (or the toolbar button) with the script running inside; the quit code or -1.
  int run(ModalScript& s, bool from_button = false) {
    // The script has to be started first: the command below comes back only after the window has
    // closed, and it is the script that closes it.
    s.start();
    if (from_button) harness::click_now(harness::control(1090));
    else harness::choose_menu_item(1090);
    const int exit_code = deliver();
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(IsWindow(profile)) << "the window is gone when open_profile_window returns";
    return exit_code;
  }
  // Narrows one character at a time, which keeps the path intact as long as it is plain ASCII.
  std::string settings_path() const {
    const std::wstring p = path(L"Data\\player-settings.dat");
    return std::string(p.begin(), p.end());
  }
  // Reads the slot from the file on disk, not from the window or a running game. ASSERT cannot be
  // used in a function that returns a value, so a failed read is reported and the test goes on.
  PlayerProfileSummary slot(uint32_t n) const {
    PlayerProfileSummary s = {};
    EXPECT_EQ(player_settings_get_profile_slot(settings_path().c_str(), n, &s), 1) << n;
    return s;
  }
  // Types the characters over the Name box's text with the keyboard (SendInput): a click in the
  // box, Home, Shift+End, Delete, the text; the keys are delivered at once, as the window's own
  // loop does.
  void type(const std::wstring& text) const {
    harness::click_now(item(profile, kProfileNameId));
    harness::press_keys({VK_HOME});
    harness::press_keys({VK_SHIFT, VK_END});
    harness::press_keys({VK_DELETE});
    harness::type_text(text);
    MSG msg;
    // TranslateMessage posts the WM_CHAR of a key, which lies in the same message range, so the
    // loop picks it up as well. IsDialogMessageW comes first because it handles the dialog keys
    // and dispatches what it takes; dispatching such a message again would enter the key twice.
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
      if (IsDialogMessageW(profile, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  std::wstring name_text() const { return text_of(item(profile, kProfileNameId)); }
  std::wstring assignments() const { return text_of(item(profile, kProfileAssignmentsId)); }
  std::wstring status() const { return text_of(harness::control(1007)); }
  // The shown profile: name, car, Automatic, Manual, controls.
  void expect_shown(const std::wstring& name, int car, bool manual, int controls, const char* what) const {
    EXPECT_EQ(name_text(), name) << what;
    EXPECT_EQ(selection(item(profile, kProfileCarId)), car) << what;
    // Both radio buttons are checked against the one flag, so a state with both or neither of them
    // set fails.
    EXPECT_EQ(harness::check_state(item(profile, kProfileAutomaticId)), manual ? BST_UNCHECKED : BST_CHECKED) << what;
    EXPECT_EQ(harness::check_state(item(profile, kProfileManualId)), manual ? BST_CHECKED : BST_UNCHECKED) << what;
    EXPECT_EQ(selection(item(profile, kProfileControlsId)), controls) << what;
  }
  // A failed ASSERT leaves only this function, not the test that called it. The controls are
  // updated after the host is in place because they depend on whether there is one.
  void install_host() {
    current_host = harness::host_from_synthetic_cartridge();
    ASSERT_NE(current_host, nullptr);
    update_controls();
  }

  // Null until the first script step finds the window. Once the window has closed the handle is
  // stale, and run only asks whether it still names a window.
  HWND profile = nullptr;
};

TEST_F(ProfileWindow, TheWindowAndTheDefaultProfileOfBothSlotsWithoutAFile) {
  start_with();
  // The defaults checked below mean something only if no settings file is there to supply them.
  ASSERT_EQ(GetFileAttributesW(path(L"Data\\player-settings.dat").c_str()), INVALID_FILE_ATTRIBUTES);
  struct Control {
    const wchar_t* window_class;
    int id;
    const wchar_t* text;  // null: not compared
    RECT place;
    bool tab_stop;
  };
  // The rows stand in the order in which the children are listed, since row i is compared with
  // child i. A bottom of 0 leaves the height of a combo box unchecked.
  const Control table[] = {
      {L"Static", 0, L"&Mode:", {16, 16, 146, 38}, false},
      {L"ComboBox", 0x1004, nullptr, {155, 12, 455, 0}, true},
      {L"Static", 0, L"&Name (8 characters):", {16, 55, 154, 77}, false},
      {L"Edit", 0x1005, nullptr, {155, 50, 455, 76}, true},
      {L"Static", 0, L"&Car:", {16, 96, 146, 118}, false},
      {L"ComboBox", 0x1006, nullptr, {155, 90, 455, 0}, true},
      {L"Static", 0, L"Gearbox:", {16, 136, 146, 158}, false},
      // A radio button holds the tab stop while it is checked: Manual, by default.
      {L"Button", 0x1007, L"&Automatic", {155, 130, 295, 156}, false},
      {L"Button", 0x1008, L"Man&ual", {310, 130, 450, 156}, true},
      {L"Static", 0, L"C&ontrols:", {16, 176, 146, 198}, false},
      {L"ComboBox", 0x1009, nullptr, {155, 170, 455, 0}, true},
      {L"Static", 0, L"SNES button assignments:", {16, 210, 446, 232}, false},
      {L"Edit", 0x100A, nullptr, {16, 237, 456, 357}, false},
      {L"Button", 1, L"&Save", {198, 380, 294, 410}, true},
      {L"Button", 2, L"Cancel", {306, 380, 402, 410}, true},
  };
  RECT main_rect = {};
  GetWindowRect(g_main_window, &main_rect);
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(text_of(profile), L"Profile");
    EXPECT_EQ(GetWindow(profile, GW_OWNER), g_main_window);
    EXPECT_FALSE(IsWindowEnabled(g_main_window));
    // WS_THICKFRAME is in the mask but not in the expected value, so a border that can be resized
    // fails the test.
    EXPECT_EQ(harness::style_of(profile) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(harness::ex_style_of(profile) & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT),
              WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT r = {};
    GetWindowRect(profile, &r);
    EXPECT_EQ(r.right - r.left, 490);
    EXPECT_EQ(r.bottom - r.top, 465);
    // With an owner whose left edge is at 100 and whose width is 900, the window starts at 100 +
    // (900 - 490) / 2 = 305.
    EXPECT_EQ(r.left, main_rect.left + (main_rect.right - main_rect.left - 490) / 2) << "centred on the owner";
    EXPECT_EQ(GetFocus(), item(profile, kProfileModeId));

    const std::vector<HWND> list = children(profile);
    // This has to stop the step on a mismatch: the loop below indexes the table by the child's
    // position and would run past its end with a longer list.
    ASSERT_EQ(list.size(), std::size(table));
    for (size_t i = 0; i < list.size(); ++i) {
      const Control& c = table[i];
      HWND h = list[i];
      EXPECT_EQ(harness::class_of(h), c.window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(h), c.id) << i;
      if (c.text) {
        EXPECT_EQ(text_of(h), c.text) << i;
      }
      EXPECT_EQ((harness::style_of(h) & WS_TABSTOP) != 0, c.tab_stop) << i;
      EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))) << i;
      const RECT p = harness::rect_in_parent(h);
      EXPECT_EQ(p.left, c.place.left) << i;
      EXPECT_EQ(p.top, c.place.top) << i;
      EXPECT_EQ(p.right, c.place.right) << i;
      if (c.place.bottom) {
        EXPECT_EQ(p.bottom, c.place.bottom) << i;
      }
    }
    HWND name = item(profile, kProfileNameId);
    EXPECT_TRUE(harness::style_of(name) & ES_UPPERCASE);
    EXPECT_EQ(SendMessageW(name, EM_GETLIMITTEXT, 0, 0), 8);
    EXPECT_TRUE(harness::style_of(item(profile, kProfileAssignmentsId)) & ES_READONLY);
    // The low four bits of a button's style hold its type. The default push button is the one that
    // Enter presses.
    EXPECT_EQ(harness::style_of(item(profile, 1)) & 0xF, BS_DEFPUSHBUTTON);
    const wchar_t* modes[] = {L"Career and Rally", L"Time Trial"};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(entry(item(profile, kProfileModeId), i), modes[i]);
    const wchar_t* cars[] = {L"Stallion (red)", L"Blackthorn (white)", L"Lance (purple)", L"Ferret (blue)"};
    ASSERT_EQ(SendMessageW(item(profile, kProfileCarId), CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(item(profile, kProfileCarId), i), cars[i]);
    const wchar_t* types[] = {L"Type A", L"Type B", L"Type C", L"Type D"};
    ASSERT_EQ(SendMessageW(item(profile, kProfileControlsId), CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(item(profile, kProfileControlsId), i), types[i]);

    EXPECT_EQ(selection(item(profile, kProfileModeId)), 0);
    expect_shown(L"PLAYER 1", 0, true, 0, "Career and Rally");
    EXPECT_EQ(assignments(), kTypeA);
    const harness::Picture p = picture(profile, "profile-window");
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its lowest byte, while the colour passed to painted has red on top,
    // so the bytes are turned round: RGB(240, 230, 220) becomes 0xF0E6DC.
    const uint32_t face_rgb = static_cast<uint32_t>(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
    // The rectangle lies a few pixels inside the assignments box (16, 237 to 456, 357), so its
    // border does not count as text.
    EXPECT_GT(painted(p, RECT{20, 241, 200, 353}, face_rgb), 200) << "the assignment text";
    // The buttons end at 410, so from 414 down there should be only the face colour.
    EXPECT_EQ(painted(p, RECT{0, 414, p.width, p.height}, face_rgb), 0) << "nothing below the buttons";
  });
  s.then([&] { choose(profile, kProfileModeId, 1); });
  s.then([&] { expect_shown(L"PLAYER 1", 0, true, 0, "Time Trial"); });
  // The typed name would read ZZ if it survived; the default name comes back instead. The last
  // choice returns to Time Trial, so the save in the next step goes to slot 1.
  s.then([&] {
    // Edits are lost when the mode changes.
    type(L"zz");
    choose(profile, kProfileModeId, 0);
    expect_shown(L"PLAYER 1", 0, true, 0, "Career and Rally again");
    choose(profile, kProfileModeId, 1);
  });
  s.then([&] { click(profile, 1); });
  run(s);
  EXPECT_TRUE(harness::message_boxes().empty());
  EXPECT_EQ(status(), L"Time Trial profile saved with Manual gearbox. It will be loaded when the ROM starts.");
  EXPECT_EQ(std::string(slot(0).name, 8), "PLAYER 1") << "slot 0 keeps the default";
  EXPECT_EQ(std::string(slot(1).name, 8), "PLAYER 1");
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
}

// Follows one name through the whole round: typed in lower case, raised by the box, padded to
// eight bytes in the file, and shown without the padding when the window opens again. The second
// opening uses the toolbar button, so both ways in are covered.
TEST_F(ProfileWindow, ATypedNameIsSavedInUpperCaseAndShownAgainWithoutThePadding) {
  start_with();
  ModalScript s = open_script();
  s.then([&] {
    type(L"ab 12");
    EXPECT_EQ(name_text(), L"AB 12") << "the box raises the letters";
    choose(profile, kProfileCarId, 2);
    click(profile, kProfileAutomaticId);
    choose(profile, kProfileControlsId, 3);
  });
  // Enter stands in for a click on Save, the default button.
  s.then([&] { key(VK_RETURN); });
  run(s);
  EXPECT_EQ(status(), L"Career and Rally profile saved with Automatic gearbox. It will be loaded when the ROM starts.");
  const PlayerProfileSummary saved = slot(0);
  EXPECT_EQ(std::string(saved.name, 8), "AB 12   ");
  EXPECT_EQ(saved.car, 2);
  // In the file 0 is Automatic, although a profile that was never saved shows Manual.
  EXPECT_EQ(saved.gearbox, 0);
  EXPECT_EQ(saved.control_type, 3);

  ModalScript again = open_script();
  again.then([&] {
    expect_shown(L"AB 12", 2, false, 3, "opened again");
    // Typing nothing still deletes the old text, which leaves the box empty for the save.
    type(L"");
  });
  again.then([&] { click(profile, 1); });
  run(again, true);
  EXPECT_EQ(std::string(slot(0).name, 8), "        ") << "an empty name is eight spaces";
}

// After writing, the window reads the profile back and compares it with what was asked for. Each
// case alters one field of that read-back, so a comparison that skipped the field would close the
// window and fail the test.
TEST_F(ProfileWindow, ASaveThatDoesNotReadBackKeepsTheWindowOpenWithTheErrorBox) {
  start_with();
  const struct {
    const char* what;
    std::function<void(PlayerProfileSummary*)> change;
  } cases[] = {
      {"another name", [](PlayerProfileSummary* p) { p->name[0] = 'Z'; }},
      {"another car", [](PlayerProfileSummary* p) { p->car = static_cast<uint8_t>((p->car + 1) % 4); }},
      {"another gearbox", [](PlayerProfileSummary* p) { p->gearbox = p->gearbox ? 0 : 1; }},
      {"another preset",
       [](PlayerProfileSummary* p) { p->control_type = static_cast<uint8_t>((p->control_type + 1) % 4); }},
  };
  ModalScript s = open_script();
  for (const auto& c : cases) {
    // These steps run later, inside run, but c refers to an element of cases, which is still alive
    // then. Clearing the boxes first lets the next step count those of this case alone.
    s.then([&] {
      harness::clear_message_boxes();
      type(L"ACE");
      harness::change_next_profile_read_back(c.change);
      click(profile, 1);
    });
    s.then([&] {
      ASSERT_EQ(harness::message_boxes().size(), 1u) << c.what;
      EXPECT_EQ(harness::message_boxes()[0].text, kProfileNotVerified) << c.what;
      EXPECT_TRUE(IsWindow(profile)) << c.what;
    });
  }
  s.then([&] { click(profile, 1); });  // read back as written: saved and closed
  run(s);
  EXPECT_EQ(status(), L"Career and Rally profile saved with Manual gearbox. It will be loaded when the ROM starts.");
}

TEST_F(ProfileWindow, RefusedNamesShowTheBoxAndWriteNothing) {
  const wchar_t* names[] = {L"A-B", L"\u0142x"};  // a hyphen; a letter the box raises to U+0141
  for (const wchar_t* typed : names) {
    start_with();
    ModalScript s = open_script();
    s.then([&] { type(typed); });
    s.then([&] { click(profile, 1); });
    s.then([&] {
      ASSERT_EQ(harness::message_boxes().size(), 1u);
      EXPECT_EQ(harness::message_boxes()[0].text, kProfileInvalidName);
      EXPECT_EQ(harness::message_boxes()[0].caption, L"Profile");
      // MB_OK is 0, so this also demands that the box has no icon.
      EXPECT_EQ(harness::message_boxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_OK));
      EXPECT_EQ(harness::message_boxes()[0].owner, profile);
      EXPECT_TRUE(IsWindow(profile)) << "the window stays open";
      EXPECT_EQ(GetFocus(), item(profile, kProfileNameId));
    });
    s.then([&] { click(profile, 2); });
    run(s);
    EXPECT_EQ(GetFileAttributesW(path(L"Data\\player-settings.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    // Starts the next name from a fresh fixture. The last pass sets up again too, so the TearDown
    // that gtest calls at the end has something to take down.
    TearDown();
    SetUp();
  }
}

// The texts must follow the choice at once, before any save, and Escape must then drop the choice.
TEST_F(ProfileWindow, ChoosingAPresetShowsItsAssignments) {
  start_with();
  ModalScript s = open_script();
  s.then([&] { choose(profile, kProfileControlsId, 1); });
  s.then([&] {
    EXPECT_EQ(assignments(), kTypeB);
    EXPECT_NE(assignments().find(L"Steer: D-pad Right / Left (reversed)"), std::wstring::npos);
  });
  s.then([&] { key(VK_ESCAPE); });
  run(s);
  EXPECT_EQ(GetFileAttributesW(path(L"Data\\player-settings.dat").c_str()), INVALID_FILE_ATTRIBUTES) << "Escape saves nothing";
}

TEST_F(ProfileWindow, ADataFolderBlockedByAFileKeepsTheWindowOpenWithTheErrorBox) {
  // A file named Data has to be there before the launcher starts, so that no folder of that name
  // can be made.
  write("Data", "a file where the folder belongs");
  start_with();
  ModalScript s = open_script();
  s.then([&] { click(profile, 1); });
  s.then([&] {
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, kProfileNotVerified);
    EXPECT_EQ(harness::message_boxes()[0].caption, L"Profile");
    EXPECT_EQ(harness::message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(IsWindow(profile));
  });
  // The failed save left the window open, so the script has to close it or run would not return.
  s.then([&] { harness::click_close_box(profile); });
  run(s);
  EXPECT_EQ(file_bytes(path(L"Data")), "a file where the folder belongs");
}

// Save is refused twice for different reasons: first with no car or preset chosen, then with both
// chosen but an invalid file on disk. The bytes compared at the end show that neither attempt
// touched it.
TEST_F(ProfileWindow, AnInvalidFileIsNeitherShownNorWritten) {
  const std::string invalid(96, '\x5A');
  write("Data\\player-settings.dat", invalid);
  start_with();
  ModalScript s = open_script();
  s.then([&] {
    // -1 is CB_ERR, the answer of a combo box with nothing selected.
    EXPECT_EQ(selection(item(profile, kProfileCarId)), -1) << "nothing could be shown";
    EXPECT_EQ(selection(item(profile, kProfileControlsId)), -1);
    type(L"NEW");
    click(profile, 1);
  });
  s.then([&] {
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, kProfileNotVerified);
    // With a car and preset chosen the write is refused by the file's own check.
    choose(profile, kProfileCarId, 1);
    choose(profile, kProfileControlsId, 1);
    click(profile, 1);
  });
  s.then([&] {
    // The boxes are not cleared in between, so two means one for each attempt.
    EXPECT_EQ(harness::message_boxes().size(), 2u);
    click(profile, 2);
  });
  run(s);
  EXPECT_EQ(file_bytes(path(L"Data\\player-settings.dat")), invalid);
}

// The same running game is edited twice: the first save answers No to the reset and the second
// answers Yes. Each time the status texts tell whether the reset ran.
TEST_F(ProfileWindow, WithARunningGameTheSaveGoesThroughTheHostAndOffersTheReset) {
  start_with();
  install_host();
  g_status_texts.clear();
  // The recording has to begin before the window opens, since the texts wanted later are replaced
  // as soon as the game resumes.
  g_status_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(harness::control(1007), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_proc)));
  enter_play_mode();
  ASSERT_EQ(game_paused, 0u);
  // The answer is set in advance because the box appears while the call that opens the window is
  // still running.
  harness::answer_message_boxes({IDNO});
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(game_paused, 1u);
    EXPECT_EQ(status(), L"Paused while editing the profile.");
    type(L"RACER");
  });
  s.then([&] { click(profile, 1); });
  // Play hides the toolbar and the menu, so no player opens the window while the game runs: its
  // entry is called, for the pause it takes and gives back.
  s.start();
  open_profile_window();
  deliver();
  EXPECT_TRUE(s.finished());
  ASSERT_EQ(harness::message_boxes().size(), 1u);
  EXPECT_EQ(harness::message_boxes()[0].text, L"To apply these changes, the game must be reset.\r\n\r\nReset now?");
  EXPECT_EQ(harness::message_boxes()[0].caption, L"Profile");
  EXPECT_EQ(harness::message_boxes()[0].flags & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(saw_status(L"Career and Rally profile saved with Manual gearbox. It will be used after the next game reset."));
  EXPECT_FALSE(saw_status(L"ROM returned to the real cold-reset frame."));
  EXPECT_EQ(game_paused, 0u) << "resumed";
  EXPECT_EQ(std::string(slot(0).name, 8), "RACER   ");
  // The slot above was read from the file; this one comes from the host, so the save must have
  // reached both.
  PlayerProfileSummary live = {};
  ASSERT_EQ(host_get_profile_slot(current_host, 0, &live), 1);
  EXPECT_EQ(std::string(live.name, 8), "RACER   ") << "applied to the running game";

  press(VK_ESCAPE);  // back to the launcher, whose menu opens the window again
  ASSERT_EQ(game_paused, 1u);
  // Without this the No box from the first save would still be counted below.
  harness::clear_message_boxes();
  harness::answer_message_boxes({IDYES});
  ModalScript yes = open_script();
  yes.then([&] { EXPECT_EQ(name_text(), L"RACER") << "read from the game"; });
  yes.then([&] {
    // The mode comes before the name, because changing the mode discards what was typed.
    choose(profile, kProfileModeId, 1);
    type(L"TT");
    click(profile, 1);
  });
  run(yes);
  ASSERT_EQ(harness::message_boxes().size(), 1u);
  EXPECT_TRUE(saw_status(L"Time Trial profile saved with Manual gearbox. Resetting the game now."));
  EXPECT_TRUE(saw_status(L"ROM returned to the real cold-reset frame.")) << "reset_rom ran";
  // The game was paused in the launcher before this window opened, so answering Yes also sets it
  // running again.
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(std::string(slot(1).name, 8), "TT      ");
  enter_launcher_mode(nullptr);
}

// The window's own loop receives the quit message and has to post it again after closing.
// Otherwise the loop outside would never see it, and run would return -1 instead of 9.
TEST_F(ProfileWindow, AQuitMessageEndsTheRunAndIsPostedAgain) {
  start_with();
  ModalScript s = open_script();
  s.then([] { PostQuitMessage(9); });
  EXPECT_EQ(run(s), 9);
  EXPECT_FALSE(FindWindowW(kProfileClass, nullptr)) << "destroyed before open_profile_window returned";
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
}

}  // namespace
