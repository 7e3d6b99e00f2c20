// The Controller Bindings window, driven from inside the runner's loop with real messages and
// the stand-in SDL3.dll's simulated pad: its controls, the two modes, key and gamepad captures,
// the presets, Apply with its duplicate checks, and Cancel.
#include <gtest/gtest.h>

#include "launcher/controls_window.h"
#include "launcher/main_window.h"
#include "launcher/sdl_api.h"
#include "tool_window_fixture.h"

namespace {

using harness::text_of;

// The id under which the simulated pad is added, pressed, labelled and disconnected.
constexpr uint32_t kPad = 7;
// The window's control ids. The rows have their own ranges, 3200 plus the row for key buttons and
// 3400 plus the row for Change buttons, so row 4 has 3204 and 3404.
constexpr int kDevice = 3300, kStandard = 3301, kClassic = 3302, kGamepadLayout = 3303, kApply = 3304,
              kCancel = 3305, kStatus = 3306;
int key_button(int row) { return 3200 + row; }
int change_button(int row) { return 3400 + row; }

// The same text is expected for duplicate keys and for duplicate gamepad controls.
const wchar_t kDuplicate[] =
    L"Each SNES control needs a different assigned input. Change the highlighted duplicate before applying.";

// Each test builds a script of steps and then opens the window with run(). The steps execute while
// the window is open, so they reach it through `tool`, and checks on saved settings come after
// run() has returned.
class ControlsWindow : public ToolWindowTest {
 protected:
  // The first step waits for the window and stores its handle in `tool`. Steps added by the tests
  // run after it and may rely on that handle.
  ModalScript open_script() {
    ModalScript s = script(kControlsWindowClass);
    s.until("the Controller Bindings window",
            [this] { return (tool = FindWindowW(kControlsWindowClass, nullptr)) != nullptr; });
    return s;
  }
  // F5 from the main window with the script running inside.
  void run(ModalScript& s) {
    // The script must be started before F5 is pressed, because press() comes back only once the
    // window has closed.
    s.start();
    EXPECT_EQ(press(VK_F5), -1);
    // Catches a script that ended early, whose remaining checks would otherwise be missed without
    // a failure.
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(IsWindow(tool)) << "the window is gone when the runner returns";
  }
  // The ASSERT leaves only this helper when it fails, not the test that called it.
  void plug_in(const char* name = "Test Pad") { ASSERT_EQ(standin::add_pad(kPad, name), 1); }
  std::wstring status() const { return text_of(item(tool, kStatus)); }
  // Looked up again on each use, and only from steps, while the window exists.
  ToolWindowState* state() const { return state_of(tool); }
  HWND row(int r, int which) const {  // 0 key button, 1 gamepad text, 2 Change button
    const ControlsRowHandles& h = state()->controls.rows[r];
    return which == 0 ? h.key_button : which == 1 ? h.gamepad_text : h.change_button;
  }
  // Waits until the status text reads `text`.
  static std::function<bool()> status_is(ControlsWindow* t, std::wstring text) {
    return [t, text] { return t->status() == text; };
  }
  // Null until the first step of a script has found the window.
  HWND tool = nullptr;
};

// The name the keyboard layout gives a virtual key, as the window asks for it.
std::wstring key_name(uint32_t vk) {
  wchar_t name[192];
  controls_key_name(vk, name, 192);
  return name;
}

TEST_F(ControlsWindow, KeyNamesComeFromTheLayoutOrAreTheCode) {
  // These names are the English ones, so the test expects a keyboard layout that supplies them.
  EXPECT_EQ(key_name(VK_UP), L"Up");
  EXPECT_EQ(key_name(VK_LEFT), L"Left");
  EXPECT_EQ(key_name('D'), L"D");
  EXPECT_EQ(key_name(VK_TAB), L"Tab");
  // The navigation keys are not named as the keypad keys that share their scan codes, nor Num
  // Lock as Pause.
  const std::pair<uint32_t, uint32_t> twins[] = {
      {VK_INSERT, VK_NUMPAD0}, {VK_DELETE, VK_DECIMAL}, {VK_HOME, VK_NUMPAD7},  {VK_END, VK_NUMPAD1},
      {VK_PRIOR, VK_NUMPAD9},  {VK_NEXT, VK_NUMPAD3},   {VK_NUMLOCK, VK_PAUSE}, {VK_DIVIDE, VK_OEM_2}};
  for (const auto& [key, twin] : twins) {
    // An empty name would also differ from the twin's name and pass the next check, so it is ruled
    // out first.
    EXPECT_FALSE(key_name(key).empty()) << key;
    EXPECT_NE(key_name(key), key_name(twin)) << key;
  }
  // 0xE8 is 232, hence the fallback text "VK 232".
  EXPECT_EQ(key_name(0xE8), L"VK 232") << "a code the layout does not know";
  wchar_t small[4];
  // Four units hold three characters and the terminator, so the cut falls just before the number.
  controls_key_name(0xE8, small, 4);
  EXPECT_EQ(std::wstring(small), L"VK ");
}

TEST_F(ControlsWindow, TheWindowAndItsControlsInCreationOrder) {
  start_with();
  // One expected child window. `place` holds left, top, right and bottom relative to the parent;
  // labels and group boxes have id 0.
  struct Control {
    const wchar_t* window_class;
    int id;
    std::wstring text;  // empty: not compared
    RECT place;         // bottom 0: not compared (the combo box)
  };
  // The entries stand in the order of the window's child list, and each is compared by its index.
  // A control created in another place in the sequence makes all entries from there on fail.
  std::vector<Control> table = {
      {L"Button", 0, L"Active input", {14, 12, 726, 96}},
      {L"Static", 0, L"&Input device:", {30, 39, 155, 61}},
      {L"ComboBox", 3300, L"", {158, 35, 348, 0}},
      {L"Static", 3306, L"", {30, 65, 705, 85}},
      {L"Static", 0, L"SNES control", {24, 108, 146, 130}},
      {L"Static", 0, L"Current key - choose to change", {158, 108, 418, 130}},
      {L"Static", 0, L"Change assignment", {438, 108, 628, 130}},
  };
  const wchar_t* names[] = {L"D-pad Up", L"D-pad Down", L"D-pad Left", L"D-pad Right", L"B Button", L"A Button",
                            L"Y Button", L"X Button",   L"L Button",   L"R Button",    L"Start Button", L"Select Button"};
  // The default keys in row order: the arrows, then D and F for B and A, A and S for Y and X, E
  // and R for the shoulders, G for Start and T for Select.
  const wchar_t* keys[] = {L"Up", L"Down", L"Left", L"Right", L"D", L"F", L"A", L"S", L"E", L"R", L"G", L"T"};
  for (int r = 0; r < 12; ++r) {
    // Rows are 28 apart. Row 3 starts at 129 + 84 = 213, and row 11 at 437 with its buttons ending
    // at 462, above the Defaults box at 472.
    const int y = 129 + 28 * r;
    table.push_back({L"Static", 0, names[r], {24, y + 5, 146, y + 27}});
    table.push_back({L"Button", 3200 + r, keys[r], {158, y, 418, y + 25}});
    // The gamepad text lies on the same place as the key button. Only one of the two is shown,
    // depending on the input device chosen.
    table.push_back({L"Static", 0, L"", {158, y + 1, 418, y + 25}});
    table.push_back({L"Button", 3400 + r, std::wstring(L"Change ") + names[r] + L"...", {438, y, 628, y + 25}});
  }
  // Some of these overlap others on purpose: the box about changing keys covers the first Change
  // buttons, and the gamepad layout button covers the two keyboard presets. They are shown in
  // different modes and never together.
  const std::vector<Control> tail = {
      {L"Button", 0, L"Changing keyboard keys", {438, 129, 726, 241}},
      {L"Static", 0,
       L"Choose the current-key button beside a control, then press the replacement key. Escape cancels. Choose "
       L"Apply to save all changes.",
       {454, 151, 706, 221}},
      {L"Button", 0, L"Defaults", {14, 472, 364, 556}},
      {L"Button", 3301, L"Standard keyboard", {30, 495, 180, 525}},
      {L"Button", 3302, L"Classic keyboard", {192, 495, 342, 525}},
      {L"Button", 3303, L"SNES gamepad layout", {95, 495, 285, 525}},
      {L"Button", 0, L"Gamepad behavior", {380, 472, 726, 556}},
      {L"Static", 0,
       L"Choose Change, release held controls, then press the new button or direction. Escape cancels capture. "
       L"Keyboard resumes if the gamepad disconnects.",
       {396, 490, 714, 548}},
      {L"Button", 3304, L"Apply", {552, 566, 634, 598}},
      {L"Button", 3305, L"Cancel", {644, 566, 726, 598}},
  };
  table.insert(table.end(), tail.begin(), tail.end());

  ModalScript s = open_script();
  // The step refers to `table` by reference, which works because run() is called before this
  // function returns.
  s.then([&] {
    EXPECT_EQ(text_of(tool), L"Vantorix Controller Bindings");
    EXPECT_EQ(GetWindow(tool, GW_OWNER), g_main_window);
    RECT r = {};
    GetWindowRect(tool, &r);
    EXPECT_EQ(r.right - r.left, 760);
    EXPECT_EQ(r.bottom - r.top, 640);
    EXPECT_EQ(GetFocus(), item(tool, kDevice)) << "the first tab stop";
    const std::vector<HWND> list = children(tool);
    // The loop below uses the same index for both lists, so their sizes must agree before it
    // starts.
    ASSERT_EQ(list.size(), table.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const Control& c = table[i];
      EXPECT_EQ(harness::class_of(list[i]), c.window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(list[i]), c.id) << i;
      if (!c.text.empty()) {
        EXPECT_EQ(text_of(list[i]), c.text) << i;
      }
      const RECT p = harness::rect_in_parent(list[i]);
      EXPECT_EQ(p.left, c.place.left) << i;
      EXPECT_EQ(p.top, c.place.top) << i;
      EXPECT_EQ(p.right, c.place.right) << i;
      // The combo box has no fixed bottom to compare, because Windows works out its closed height
      // from the font.
      if (c.place.bottom) {
        EXPECT_EQ(p.bottom, c.place.bottom) << i;
      }
      // Each child must have been given the font itself; a child window does not take it over from
      // its parent.
      EXPECT_EQ(SendMessageW(list[i], WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)))
          << i;
    }
    // Styles of a few kinds.
    EXPECT_EQ(harness::style_of(item(tool, kDevice)) & (CBS_DROPDOWNLIST | WS_TABSTOP), CBS_DROPDOWNLIST | WS_TABSTOP);
    // Button types are numbers in the low bits and not separate flags, so the type is masked out
    // with BS_TYPEMASK before it is compared.
    EXPECT_EQ(harness::style_of(item(tool, kApply)) & (BS_TYPEMASK | WS_TABSTOP), BS_DEFPUSHBUTTON | WS_TABSTOP);
    EXPECT_EQ(harness::style_of(item(tool, kCancel)) & (BS_TYPEMASK | WS_TABSTOP), BS_PUSHBUTTON | WS_TABSTOP);
    EXPECT_EQ(harness::style_of(item(tool, key_button(3))) & WS_TABSTOP, WS_TABSTOP);
    EXPECT_EQ(harness::style_of(row(3, 1)) & SS_CENTERIMAGE, SS_CENTERIMAGE);
    EXPECT_EQ(harness::style_of(list[0]) & BS_TYPEMASK, BS_GROUPBOX);
    HWND device = item(tool, kDevice);
    ASSERT_EQ(SendMessageW(device, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(entry(device, 0), L"Keyboard");
    EXPECT_EQ(entry(device, 1), L"Gamepad (USB / Bluetooth)");
    EXPECT_EQ(selection(device), 0);
    EXPECT_EQ(status(), L"Keyboard selected. No gamepad is currently connected.");
    picture(tool, "controls-window-keyboard");
    // Every script has to end by closing the window, because run() waits for that.
    click(tool, kCancel);
  });
  run(s);
}

// What each mode shows, hides and enables.
TEST_F(ControlsWindow, WhatEachModeShowsAndEnables) {
  plug_in("Test Pad");
  start_with();
  // Visibility and enabling are checked separately, as a hidden control can still be enabled;
  // `hidden_on` stands for that case.
  struct Expect {
    int visible, enabled;
  };
  // The modes form a chain: `enter` starts from the state the previous mode left behind, not from
  // a new window. They cannot be reordered without changing their `enter` functions.
  struct Mode {
    const char* what;
    std::function<void(HWND)> enter;
    std::wstring header, status;
    Expect key_buttons, pad_texts, change_buttons, keyboard_help, gamepad_help, standard, gamepad_layout, device, apply;
  };
  const Expect on = {1, 1}, off = {1, 0}, hidden_on = {0, 1}, hidden_off = {0, 0};
  const std::vector<Mode> modes = {
      {"keyboard", [](HWND) {}, L"Current key - choose to change",
       L"Keyboard selected. Test Pad is connected and can be selected above.", on, hidden_on, hidden_on, on, hidden_on,
       on, hidden_off, on, on},
      {"gamepad", [](HWND t) { choose(t, kDevice, 1); }, L"Assigned input",
       L"Gamepad selected: Test Pad. Keyboard shortcuts remain available.", hidden_on, on, on, hidden_on, on, hidden_off,
       on, on, on},
      {"gamepad capture", [](HWND t) {
         standin::button(kPad, SDL_GAMEPAD_BUTTON_SOUTH, 1);  // held: the capture waits
         click(t, change_button(2));
       }, L"Assigned input",
       L"Release all gamepad controls, then press the control for D-pad Left. Escape cancels.", hidden_on, on, off,
       hidden_on, on, hidden_off, off, off, off},
      {"keyboard capture",
       [](HWND t) {
         // Ends the gamepad capture of the mode before. This has to come first, because the device
         // box is disabled while a capture runs.
         SendMessageW(t, kMsgGamepadCaptureEscape, 0, 0);
         standin::button(kPad, SDL_GAMEPAD_BUTTON_SOUTH, 0);
         choose(t, kDevice, 0);
         click(t, key_button(4));
       },
       L"Current key - choose to change", L"Press the new keyboard key for B Button. Escape cancels.", off, hidden_on,
       hidden_on, on, hidden_on, off, hidden_off, off, off},
      {"gamepad mode without a pad",
       [](HWND t) {
         // Ends the keyboard capture before the device is changed. The pad is disconnected before
         // Gamepad is chosen, so the choice already finds none.
         SendMessageW(t, kMsgKeyCaptureEscape, 0, 0);
         standin::connected(kPad, 0);
         choose(t, kDevice, 1);
       },
       L"Assigned input",
       L"Gamepad selected, but none is connected. Gameplay uses the keyboard until one connects.", hidden_on, on,
       off, hidden_on, on, hidden_off, on, on, on},
  };
  ModalScript s = open_script();
  for (const Mode& m : modes) {
    // `m` refers to an element of `modes`, so the vector must stay unchanged until run() has
    // finished. Entering a mode and checking it are separate steps.
    s.then([&] { m.enter(tool); });
    s.then([&] {
      auto check = [&](const char* name, HWND h, Expect e) {
        EXPECT_EQ(harness::visible(h), e.visible != 0) << m.what << ": " << name << " shown";
        EXPECT_EQ(harness::enabled(h), e.enabled != 0) << m.what << ": " << name << " enabled";
      };
      const ControlsHandles& c = state()->controls;
      EXPECT_EQ(text_of(c.assigned_header), m.header) << m.what;
      EXPECT_EQ(status(), m.status) << m.what;
      // The heading over the Change buttons is there only in gamepad mode, which is recognised by
      // the other heading's text.
      EXPECT_EQ(harness::visible(c.change_header), m.header == L"Assigned input") << m.what;
      for (int r = 0; r < 12; ++r) {
        Expect k = m.key_buttons;
        // Only the keyboard capture expects disabled key buttons, and it was started on row 4.
        // That button stays enabled because it holds the focus while the key is awaited.
        if (m.key_buttons.enabled == 0 && r == 4) k.enabled = 1;  // the row being captured
        check("key button", row(r, 0), k);
        check("gamepad text", row(r, 1), m.pad_texts);
        check("Change button", row(r, 2), m.change_buttons);
      }
      check("keyboard group", c.keyboard_group, m.keyboard_help);
      check("keyboard help", c.keyboard_help, m.keyboard_help);
      check("gamepad group", c.gamepad_group, m.gamepad_help);
      check("gamepad help", c.gamepad_help, m.gamepad_help);
      check("Standard keyboard", c.standard_preset, m.standard);
      check("Classic keyboard", c.classic_preset, m.standard);
      check("SNES gamepad layout", c.gamepad_preset, m.gamepad_layout);
      check("device", c.device, m.device);
      check("Apply", item(tool, kApply), m.apply);
      // Cancel is expected to be available in all modes, including both captures.
      check("Cancel", item(tool, kCancel), on);
    });
  }
  s.then([&] { click(tool, kCancel); });
  run(s);
}

TEST_F(ControlsWindow, TheGamepadColumnShowsTheControlNamesAndWhatWasPainted) {
  plug_in("Test Pad");
  // The label makes the name in row 5 end in "(B)". The other face buttons have no label set, and
  // their names end without a letter.
  standin::label(kPad, SDL_GAMEPAD_BUTTON_EAST, 2);
  // Source=1 makes the window open with Gamepad already chosen.
  start_with("[Input]\r\nSource=1\r\n");
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(selection(item(tool, kDevice)), 1);
    const wchar_t* names[] = {L"D-pad Up",     L"D-pad Down",    L"D-pad Left",
                              L"D-pad Right",  L"South / bottom face button", L"East / right face button (B)",
                              L"West / left face button", L"North / top face button", L"Left shoulder",
                              L"Right shoulder", L"Start / Menu", L"Back / View"};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(text_of(row(r, 1)), names[r]) << r;
    const harness::Picture p = picture(tool, "controls-window-gamepad");
    ASSERT_GT(p.width, 700);
    const uint32_t background = window_colour();
    // painted() counts the pixels that differ from the given colour. A high count means something
    // is drawn there, and 0 means the area is plain background.
    EXPECT_GT(painted(p, {380, 472, 726, 556}, background), 100) << "the Gamepad behavior box";
    EXPECT_EQ(painted(p, {438, 129, 726, 140}, background) > 0, true) << "the first Change button";
    // The picture of the new mode is taken in the next step, not in this one.
    choose(tool, kDevice, 0);
  });
  s.then([&] {
    const harness::Picture p = picture(tool, "controls-window-keyboard-connected");
    const uint32_t background = window_colour();
    // This strip crosses the lower part of the hidden box and stops at 551, just before the left
    // edge of Apply at 552.
    EXPECT_EQ(painted(p, {381, 545, 551, 556}, background), 0) << "below where the gamepad box was";
    // The area begins left of the box's edge at 380, so a remaining piece of its frame would be
    // counted.
    EXPECT_EQ(painted(p, {370, 480, 430, 540}, background), 0) << "the Gamepad behavior box is hidden";
    // The same area held the Change buttons in the previous picture; now the help box is drawn in
    // it.
    EXPECT_GT(painted(p, {438, 129, 726, 241}, background), 100) << "the Changing keyboard keys box";
    click(tool, kCancel);
  });
  run(s);
}

TEST_F(ControlsWindow, AKeyCaptureRefusesReservedKeysAndTakesAnyOther) {
  start_with();
  ModalScript s = open_script();
  s.then([&] { click(tool, key_button(4)); });
  s.then([&] {
    EXPECT_EQ(text_of(row(4, 0)), L"Press a key...");
    EXPECT_EQ(GetFocus(), row(4, 0));
    EXPECT_EQ(status(), L"Press the new keyboard key for B Button. Escape cancels.");
    EXPECT_FALSE(harness::enabled(item(tool, key_button(5)))) << "disabled while the capture runs";
    harness::click(item(tool, key_button(5)));  // so the click does nothing
    harness::deliver_input();
    // F5 is also the key that opens this window from the main window, so the capture has to take
    // it before the shortcut does.
    key(VK_F5);
  });
  s.until("the reserved text after F5",
          status_is(this, L"That key is reserved for a launcher shortcut. Press a different key, or Escape to cancel."));
  s.then([&] {
    EXPECT_EQ(state()->capture.keyboard_row, 4);
    EXPECT_EQ(FindWindowW(kControlsWindowClass, nullptr), tool) << "F5 opened nothing";
    // The text after '1' is the same as after F5. Without clearing it the next wait would be
    // satisfied at once by the old text.
    SetWindowTextW(item(tool, kStatus), L"");
    key('1');
  });
  s.until("the reserved text after '1'",
          status_is(this, L"That key is reserved for a launcher shortcut. Press a different key, or Escape to cancel."));
  s.then([&] {
    EXPECT_EQ(state()->capture.keyboard_row, 4);
    // 68 is D, the default key of B, so neither refused key was stored.
    EXPECT_EQ(state()->working.action[4], 68u);
    // Tab normally moves the focus to the next control. During a capture it must arrive as a key,
    // and the focus is checked to be still on row 4 afterwards.
    key(VK_TAB);
  });
  s.until("Tab assigned", status_is(this, L"B Button is now assigned to Tab. Choose Apply to save."));
  s.then([&] {
    // The new key is only in the window's working copy at this point; g_frontend_settings is
    // checked after Apply.
    EXPECT_EQ(state()->working.action[4], 9u);
    EXPECT_EQ(text_of(row(4, 0)), L"Tab");
    EXPECT_EQ(GetFocus(), row(4, 0));
    EXPECT_EQ(state()->capture.keyboard_row, -1);
    EXPECT_TRUE(harness::enabled(item(tool, kApply)));
    EXPECT_TRUE(harness::enabled(row(5, 0)));
    click(tool, key_button(11));
  });
  s.then([&] { key(VK_ESCAPE); });
  s.until("the capture cancelled", status_is(this, L"Keyboard assignment capture cancelled."));
  s.then([&] {
    EXPECT_TRUE(IsWindow(tool)) << "Escape during a capture keeps the window";
    EXPECT_EQ(text_of(row(11, 0)), L"T");
    EXPECT_EQ(GetFocus(), row(11, 0));
    click(tool, kApply);
  });
  run(s);
  // Apply must reach all three places: the settings in memory, settings.ini and the status text of
  // the main window.
  EXPECT_EQ(g_frontend_settings.action[4], 9u);
  EXPECT_EQ(g_frontend_settings.source_present, 1u);
  EXPECT_EQ(ini(L"Input", L"Action4"), L"9");
  EXPECT_EQ(text_of(harness::control(1007)), L"Control settings changed and saved.");
}

TEST_F(ControlsWindow, DuplicateKeysRefuseApplyInBothModes) {
  start_with();
  ModalScript s = open_script();
  // B takes A's key (F): refused in keyboard mode, focus on A's key button.
  s.then([&] { click(tool, key_button(4)); });
  // The capture itself accepts a key that another row already has. Duplicates are looked for only
  // when Apply is chosen.
  s.then([&] { key('F'); });
  s.until("B assigned", status_is(this, L"B Button is now assigned to F. Choose Apply to save."));
  s.then([&] {
    // Emptied before each Apply, so the count of one belongs to this click alone.
    harness::clear_message_boxes();
    click(tool, kApply);
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    const harness::MessageBoxCall box = harness::message_boxes()[0];
    EXPECT_EQ(box.text, kDuplicate);
    EXPECT_EQ(box.caption, L"Controls");
    EXPECT_EQ(box.owner, tool);
    EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(IsWindow(tool));
    // B is row 4 and A is row 5; the focus goes to the later row of the pair.
    EXPECT_EQ(GetFocus(), row(5, 0));
    // The row the message speaks of is highlighted, and only that one.
    const harness::Picture p = picture(tool, "controls-window-duplicate");
    const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    // A COLORREF keeps red in its lowest byte, while the picture's pixels keep blue there, so the
    // bytes are put in the other order. RGB(0, 120, 215), for example, becomes 0x0078D7.
    const uint32_t highlight = static_cast<uint32_t>(GetRValue(h)) << 16 | GetGValue(h) << 8 | GetBValue(h);
    const auto highlighted = [&](int r) {
      const RECT label = harness::rect_in_parent(state()->controls.rows[r].name);
      const int area = (label.right - label.left) * (label.bottom - label.top);
      // The label is 122 by 22, or 2684 pixels. It counts as highlighted when fewer than 1342 of
      // them differ from the highlight colour, which leaves room for the text drawn on it.
      return painted(p, label, highlight) < area / 2;  // most of it in the highlight colour
    };
    EXPECT_TRUE(highlighted(5)) << "A Button";
    EXPECT_FALSE(highlighted(4)) << "B Button";
    // The same keys with Gamepad chosen: refused too, and the window goes back to Keyboard.
    choose(tool, kDevice, 1);
    // The key buttons are hidden now, so the window has to return to keyboard mode before it can
    // focus the one with the duplicate.
    EXPECT_FALSE(harness::visible(row(5, 0)));
    harness::clear_message_boxes();
    click(tool, kApply);
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, kDuplicate);
    EXPECT_TRUE(IsWindow(tool));
    EXPECT_EQ(selection(item(tool, kDevice)), 0);
    // The working copy's source goes back as well, not just the selection in the device box.
    EXPECT_EQ(state()->working.source, 0u);
    EXPECT_TRUE(harness::visible(row(5, 0)));
    EXPECT_EQ(text_of(state()->controls.assigned_header), L"Current key - choose to change");
    EXPECT_EQ(GetFocus(), row(5, 0));
    EXPECT_EQ(state()->duplicate_row, 5);
    click(tool, kStandard);
    EXPECT_EQ(state()->duplicate_row, -1) << "a change ends the highlight";
    click(tool, kCancel);
  });
  run(s);
  EXPECT_EQ(g_frontend_settings.action[4], 68u) << "nothing applied";
}

TEST_F(ControlsWindow, DuplicateGamepadControlsMatterOnlyInGamepadMode) {
  plug_in();
  // Row 3 gets 12, the value row 7 already has by default, and the pair is (3,7).
  start_with("[Input]\r\nGamepadAction3=12\r\n");  // Right and X both north
  // Checked first, because without the value from the file there would be no duplicate to refuse.
  ASSERT_EQ(g_frontend_settings.gamepad_action[3], 12u);
  ModalScript s = open_script();
  s.then([&] {
    choose(tool, kDevice, 1);
    harness::clear_message_boxes();
    click(tool, kApply);
    ASSERT_EQ(harness::message_boxes().size(), 1u);
    EXPECT_EQ(harness::message_boxes()[0].text, kDuplicate);
    EXPECT_EQ(GetFocus(), row(7, 2)) << "the later row's Change button, not " << GetDlgCtrlID(GetFocus());
    choose(tool, kDevice, 0);
    harness::clear_message_boxes();
    // This Apply succeeds and closes the window, so the script needs no Cancel.
    click(tool, kApply);  // the gamepad column is not checked in keyboard mode
  });
  run(s);
  // The list was emptied before the second Apply, so an empty list shows that no message appeared
  // for it.
  EXPECT_TRUE(harness::message_boxes().empty());
  EXPECT_EQ(g_frontend_settings.source, 0u);
  EXPECT_EQ(g_frontend_settings.gamepad_action[3], 12u);
}

TEST_F(ControlsWindow, PresetsAndCancelAfterSeveralAssignments) {
  start_with();
  // The file and the settings are copied before the window opens, to be compared after Cancel.
  const std::string file = read_file(dir.path() / "settings.ini");
  const FrontendSettings record = g_frontend_settings;
  ModalScript s = open_script();
  s.then([&] { click(tool, kClassic); });
  s.then([&] {
    const uint32_t classic[] = {38, 40, 37, 39, 90, 88, 65, 83, 69, 82, 13, 32};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(state()->working.action[r], classic[r]) << r;
    // Enter and Space are compared through key_name(), so their names are not tied to one layout,
    // unlike the letters below.
    EXPECT_EQ(text_of(row(10, 0)), key_name(VK_RETURN));
    EXPECT_EQ(text_of(row(11, 0)), key_name(VK_SPACE));
    EXPECT_EQ(text_of(row(8, 0)), L"E");
    EXPECT_EQ(text_of(row(9, 0)), L"R");
    EXPECT_EQ(text_of(row(4, 0)), L"Z");
    click(tool, kStandard);
    EXPECT_EQ(text_of(row(4, 0)), L"D");
    // 71 is G, the standard key for Start; the classic preset had put Enter (13) there.
    EXPECT_EQ(state()->working.action[10], 71u);
    click(tool, key_button(0));
  });
  s.then([&] { key('Q'); });
  // Waits for the capture to end before the next step clicks another key button, which is disabled
  // until then.
  s.until("Up assigned", [&] { return state()->capture.keyboard_row < 0; });
  s.then([&] { click(tool, key_button(1)); });
  s.then([&] { key('W'); });
  s.until("Down assigned", [&] { return state()->capture.keyboard_row < 0; });
  s.then([&] {
    EXPECT_EQ(state()->working.action[0], static_cast<uint32_t>('Q'));
    EXPECT_EQ(state()->working.action[1], static_cast<uint32_t>('W'));
    // Adds a changed device and the gamepad preset to the changed keys, so Cancel has several
    // kinds of change to drop.
    choose(tool, kDevice, 1);
    click(tool, kGamepadLayout);
    click(tool, kCancel);
  });
  run(s);
  // Compares the whole record, so a change to any setting is noticed and not only one to the keys.
  EXPECT_EQ(memcmp(&g_frontend_settings, &record, sizeof record), 0);
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), file) << "settings.ini unchanged";
}

TEST_F(ControlsWindow, AGamepadCaptureWaitsForReleaseAndTakesTheNewControl) {
  plug_in();
  start_with("[Input]\r\nSource=1\r\n");
  standin::button(kPad, SDL_GAMEPAD_BUTTON_SOUTH, 1);  // held when the capture starts
  ModalScript s = open_script();
  s.then([&] { click(tool, change_button(4)); });
  const std::wstring release = L"Release all gamepad controls, then press the control for B Button. Escape cancels.";
  // Declared outside the steps because one step stores the count and later ones compare with it.
  int updates = 0;
  s.then([&] {
    EXPECT_EQ(status(), release);
    EXPECT_EQ(state()->capture.gamepad_row, 4);
    EXPECT_EQ(state()->capture.waiting_for_release, 1);
    updates = standin::record()->update_calls;
  });
  // The check that follows means something only after the window has polled the pad. Five more
  // update calls show that it did so with the button still held.
  s.until("several polls with the button held", [&] { return standin::record()->update_calls >= updates + 5; });
  s.then([&] {
    EXPECT_EQ(status(), release) << "still waiting";
    // 9 is the default for B, so the held button did not start an assignment.
    EXPECT_EQ(state()->working.gamepad_action[4], 9u);
    standin::button(kPad, SDL_GAMEPAD_BUTTON_SOUTH, 0);
  });
  s.until("the press text", status_is(this, L"Press the new gamepad control for B Button. Escape cancels."));
  s.then([&] {
    EXPECT_EQ(state()->capture.waiting_for_release, 0);
    // Pressed only after the press text has appeared, so the control counts as a new one.
    standin::button(kPad, SDL_GAMEPAD_BUTTON_LEFT_STICK, 1);
  });
  s.until("the stick button assigned",
          status_is(this, L"B Button is now assigned to Left stick button. Choose Apply to save."));
  s.then([&] {
    // The capture stores the code 19 for the left stick button, and the row shows the name for it.
    EXPECT_EQ(state()->working.gamepad_action[4], 19u);
    EXPECT_EQ(text_of(row(4, 1)), L"Left stick button");
    EXPECT_EQ(GetFocus(), row(4, 2));
    EXPECT_EQ(state()->capture.gamepad_row, -1);
    EXPECT_TRUE(harness::enabled(item(tool, kApply)));
    EXPECT_TRUE(harness::enabled(row(0, 2)));
    standin::button(kPad, SDL_GAMEPAD_BUTTON_LEFT_STICK, 0);
    // Taken after the capture has ended, as the count that must not grow any more.
    updates = standin::record()->update_calls;
  });
  DWORD since = 0;
  s.then([&] { since = GetTickCount(); });
  // Gives a timer that was still running time to raise the count. The unsigned difference stays
  // right even if the tick count wraps around to 0 meanwhile.
  s.until("100 ms", [&] { return GetTickCount() - since >= 100; });
  s.then([&] {
    EXPECT_EQ(standin::record()->update_calls, updates) << "the timer stopped with the capture";
    click(tool, kApply);
  });
  run(s);
  EXPECT_EQ(g_frontend_settings.gamepad_action[4], 19u);
  EXPECT_EQ(ini(L"Input", L"GamepadAction4"), L"19");
}

TEST_F(ControlsWindow, EscapeAndUnpluggingEndAGamepadCapture) {
  plug_in();
  start_with("[Input]\r\nSource=1\r\n");
  ModalScript s = open_script();
  s.then([&] { click(tool, change_button(7)); });
  // Nothing is held on the pad this time, so the release phase passes without any input from the
  // script.
  s.until("the press text", status_is(this, L"Press the new gamepad control for X Button. Escape cancels."));
  s.then([&] { key(VK_ESCAPE); });
  s.until("cancelled", status_is(this, L"Gamepad assignment capture cancelled."));
  s.then([&] {
    EXPECT_TRUE(IsWindow(tool));
    // The capture was on row 7, but the focus goes to row 0, as the capture's state machine asks
    // after Escape.
    EXPECT_EQ(GetFocus(), row(0, 2)) << "D-pad Up's Change button";
    EXPECT_EQ(state()->capture.gamepad_row, -1);
    EXPECT_TRUE(harness::enabled(item(tool, kApply)));
    click(tool, change_button(5));
  });
  // The capture on row 5 is still running here; its polling has to notice that the pad is gone.
  s.then([&] { standin::connected(kPad, 0); });
  s.until("disconnected",
          status_is(this, L"Gamepad disconnected. Capture cancelled; keyboard gameplay remains available."));
  s.then([&] {
    EXPECT_EQ(state()->capture.gamepad_row, -1);
    // 10 is the default control for A.
    EXPECT_EQ(state()->working.gamepad_action[5], 10u) << "unchanged";
    EXPECT_TRUE(harness::enabled(item(tool, kApply)));
    // Without a pad there is nothing to capture from, so all Change buttons are disabled while
    // Apply is available again.
    for (int r = 0; r < 12; ++r) EXPECT_FALSE(harness::enabled(row(r, 2))) << r;
    harness::click(item(tool, change_button(5)));  // a disabled button takes no click
    harness::deliver_input();
    // The unchanged text shows that no new capture was tried; a start without a pad would have
    // asked to connect one.
    EXPECT_EQ(status(), L"Gamepad disconnected. Capture cancelled; keyboard gameplay remains available.");
    EXPECT_EQ(state()->capture.gamepad_row, -1);
    key(VK_ESCAPE);  // outside a capture Escape closes the window
  });
  // A marker in the main window's status line. Apply would replace it with its own message, so
  // finding it afterwards shows that closing with Escape applied nothing.
  set_status(L"before");
  run(s);
  EXPECT_EQ(text_of(harness::control(1007)), L"before") << "not applied";
}

}  // namespace
