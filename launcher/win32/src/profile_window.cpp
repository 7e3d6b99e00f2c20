// The Profile window: name, car, gearbox and control preset of one profile slot at a time.
#include "launcher/modal_window.h"
#include "launcher/profile_window.h"

#include <cstring>
#include <cwchar>

#include "host/host_player_files.h"
#include "host/player_files.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/profile_text.h"
#include "launcher/rom_loading.h"
#include "launcher/startup.h"

namespace {

// These two values equal IDOK and IDCANCEL, the ids the dialog manager uses for Enter and Escape.
constexpr int kSaveId = 1;
constexpr int kCancelId = 2;
constexpr wchar_t kCaption[] = L"Profile";

// Gives null until WM_CREATE has stored the pointer, since some messages reach the procedure
// before that.
ProfileWindowState* state_of(HWND window) {
  return reinterpret_cast<ProfileWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND make_control(HWND window, const wchar_t* window_class, const wchar_t* text, DWORD style, DWORD ex_style, int id,
                  int x, int y, int width, int height) {
  // For a child window the menu argument carries the control id, which comes back in the low word
  // of WM_COMMAND.
  HWND control = CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                 window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
  set_default_gui_font(control);
  return control;
}

HWND label(HWND window, const wchar_t* text, int y, int width) {
  return make_control(window, L"STATIC", text, 0, 0, 0, 16, y, width, 22);
}

// Creation order matters here: it sets the Tab order, and a label's mnemonic moves the focus to
// the next control that can take it, so each label comes directly before its control.
void create_controls(HWND window, ProfileWindowState* s) {
  const DWORD combo = CBS_DROPDOWNLIST | WS_TABSTOP;
  label(window, L"&Mode:", 16, 130);
  s->mode_combo = make_control(window, L"COMBOBOX", L"", combo, 0, kProfileModeId, 155, 12, 300, 180);
  label(window, L"&Name (8 characters):", 55, 138);
  s->name_edit = make_control(window, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL | ES_UPPERCASE, WS_EX_CLIENTEDGE,
                              kProfileNameId, 155, 50, 300, 26);
  label(window, L"&Car:", 96, 130);
  s->car_combo = make_control(window, L"COMBOBOX", L"", combo, 0, kProfileCarId, 155, 90, 300, 180);
  label(window, L"Gearbox:", 136, 130);
  // WS_GROUP opens the radio group here and the one on the controls combo closes it. Manual
  // carries neither WS_GROUP nor WS_TABSTOP, so it belongs to this group and is reached with the
  // arrow keys.
  s->automatic_radio = make_control(window, L"BUTTON", L"&Automatic", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0,
                                    kProfileAutomaticId, 155, 130, 140, 26);
  s->manual_radio =
      make_control(window, L"BUTTON", L"Man&ual", BS_AUTORADIOBUTTON, 0, kProfileManualId, 310, 130, 140, 26);
  label(window, L"C&ontrols:", 176, 130);
  s->controls_combo =
      make_control(window, L"COMBOBOX", L"", combo | WS_GROUP, 0, kProfileControlsId, 155, 170, 300, 180);
  label(window, L"SNES button assignments:", 210, 430);
  s->assignments_edit = make_control(window, L"EDIT", L"", ES_READONLY | ES_MULTILINE, WS_EX_CLIENTEDGE,
                                     kProfileAssignmentsId, 16, 237, 440, 120);
  make_control(window, L"BUTTON", L"&Save", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, kSaveId, 198, 380, 96, 30);
  make_control(window, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, kCancelId, 306, 380, 96, 30);
  SendMessageW(window, DM_SETDEFID, kSaveId, 0);

  SendMessageW(s->name_edit, EM_LIMITTEXT, kProfileNameLength, 0);
  // The position in this list is the slot number: 0 for Career and Rally, 1 for Time Trial.
  // Reordering the entries would make the window edit the wrong slot.
  for (const wchar_t* mode : {L"Career and Rally", L"Time Trial"}) {
    SendMessageW(s->mode_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not fill the fields; WM_CREATE calls
  // profile_fill afterwards. Index 0 matches the zeroed mode in the state.
  SendMessageW(s->mode_combo, CB_SETCURSEL, 0, 0);
  // The list index is stored as the car value, so Lance is saved as 2. Entries must keep this
  // order.
  for (const wchar_t* car : {L"Stallion (red)", L"Blackthorn (white)", L"Lance (purple)", L"Ferret (blue)"}) {
    SendMessageW(s->car_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(car));
  }
  // Type A to Type D take indexes 0 to 3, which are the control_type values saved in the slot.
  for (wchar_t letter = L'A'; letter <= L'D'; ++letter) {
    wchar_t entry[16];
    swprintf(entry, 16, L"Type %lc", letter);
    SendMessageW(s->controls_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
}

void show_assignments(ProfileWindowState* s, uint32_t type) {
  // The mask keeps the index within 0 to 3 for any input. An empty selection arrives as -1 cast to
  // unsigned, and its low two bits give 3.
  SetWindowTextW(s->assignments_edit, wide(kProfileAssignmentTexts[type & 3]));
}

// Gives CB_ERR, which is -1, when nothing is selected; profile_save relies on that to refuse the
// save.
int selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

int read_slot(uint32_t slot, PlayerProfileSummary* summary) {
  // While a host exists its own copy of the slot is shown; the settings file is read only without
  // one.
  if (current_host) return host_get_profile_slot(current_host, slot, summary);
  return player_settings_get_profile_slot(g_player_settings_path, slot, summary);
}

// Creates the Data folder, writes the slot and reads it back: 1 when the file holds it.
int write_and_verify(uint32_t slot, const PlayerProfileSummary& summary, const char expected_name[kProfileNameLength]) {
  if (!ensure_directory_tree(g_data_folder)) return 0;
  const int saved = current_host ? host_set_profile_slot(current_host, slot, &summary, g_player_settings_path)
                                 : player_settings_set_profile_slot(g_player_settings_path, slot, &summary);
  if (!saved) return 0;
  PlayerProfileSummary stored = {};
  // Reads from the file in both cases, so a host that took the values without the file holding
  // them still counts as a failure.
  if (!launcher_profile_read_back(g_player_settings_path, slot, &stored)) return 0;
  // Compares the full name length, padding included, which is why the caller passes the expected
  // stored form and not the typed text.
  return std::memcmp(stored.name, expected_name, kProfileNameLength) == 0 && stored.car == summary.car &&
         stored.control_type == summary.control_type && stored.gearbox == summary.gearbox;
}

// Returns 0 when the command was handled and 1 when the window procedure should pass it on to the
// default handling.
LRESULT on_command(HWND window, ProfileWindowState* s, WPARAM word) {
  const int id = LOWORD(word);
  if (id == kSaveId) {
    profile_save(window, s);
  } else if (id == kCancelId) {
    DestroyWindow(window);
  } else if (id == kProfileModeId && HIWORD(word) == CBN_SELCHANGE) {
    // Switching the mode refills every field from the other slot, so unsaved edits are discarded.
    s->mode = selection(s->mode_combo);
    profile_fill(s);
  } else if (id == kProfileControlsId && HIWORD(word) == CBN_SELCHANGE) {
    show_assignments(s, static_cast<uint32_t>(selection(s->controls_combo)));
  } else {
    return 1;
  }
  return 0;
}

}  // namespace

// Asked after the profile has been written, so answering No skips only the reset and keeps the
// saved values.
int confirm_reset_prompt(HWND owner) {
  return launcher_message_box(owner, L"To apply these changes, the game must be reset.\r\n\r\nReset now?", kCaption,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Returns 0 without touching a control when the state is null, the mode is negative or the slot
// cannot be read.
int profile_fill(ProfileWindowState* state) {
  PlayerProfileSummary summary = {};
  if (!state || state->mode < 0 || !read_slot(static_cast<uint32_t>(state->mode), &summary)) return 0;
  wchar_t name[kProfileNameLength + 1];
  uint32_t length = 0;
  for (uint32_t i = 0; i < kProfileNameLength; ++i) {
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    name[i] = static_cast<wchar_t>(static_cast<unsigned char>(summary.name[i]));
    // Ends up one past the last character that is not a space, so trailing padding is cut but
    // inner spaces stay: "AB C" followed by four spaces gives 4, and an all-space name gives 0.
    if (summary.name[i] != ' ') length = i + 1;
  }
  name[length] = 0;
  SetWindowTextW(state->name_edit, name);
  // An index outside the list clears the selection, and profile_save then refuses to write until a
  // car is chosen.
  SendMessageW(state->car_combo, CB_SETCURSEL, summary.car, 0);
  SendMessageW(state->automatic_radio, BM_SETCHECK, summary.gearbox == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageW(state->manual_radio, BM_SETCHECK, summary.gearbox == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageW(state->controls_combo, CB_SETCURSEL, summary.control_type, 0);
  show_assignments(state, summary.control_type);
  return 1;
}

// Checks the name, then the selections, then writes and verifies the slot. Any failure returns 0
// with the window still open and the entries intact; 1 means the file holds the profile and the
// window has been destroyed.
int profile_save(HWND window, ProfileWindowState* state) {
  wchar_t typed[kProfileNameLength + 1] = {};
  GetWindowTextW(state->name_edit, typed, kProfileNameLength + 1);
  char accepted[kProfileNameLength + 1];
  uint32_t count = 0;
  if (!profile_name_filter(utf16(typed), accepted, &count)) {
    launcher_message_box(window, kProfileInvalidName, kCaption, MB_OK);
    SetFocus(state->name_edit);
    return 0;
  }
  const int car = selection(state->car_combo);
  const int controls = selection(state->controls_combo);
  const uint32_t slot = static_cast<uint32_t>(state->mode);
  // Holds exactly kProfileNameLength bytes with no terminator, so it may only be compared by
  // length.
  char expected[kProfileNameLength];
  profile_expected_name(accepted, count, expected);
  PlayerProfileSummary summary = {};
  // Copies only the accepted characters; the rest of the name stays zero from the initialiser.
  std::memcpy(summary.name, accepted, count);
  summary.car = static_cast<uint8_t>(car);
  summary.control_type = static_cast<uint8_t>(controls);
  summary.gearbox = SendMessageW(state->manual_radio, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;

  // A selection left empty by a failed fill is never written as 255.
  const int chosen = car >= 0 && car <= 3 && controls >= 0 && controls <= 3 && (slot == 0 || slot == 1);
  // The range check comes first and short-circuits, so nothing is written for an invalid
  // selection.
  if (!chosen || !write_and_verify(slot, summary, expected)) {
    launcher_message_box(window, kProfileNotVerified, kCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  uint32_t resetting = 0;
  if (current_host) resetting = confirm_reset_prompt(window) ? 1 : 0;
  // Read by profile_closed once the window is gone, which works because the state belongs to
  // open_profile_window and not to the window.
  state->reset_requested = static_cast<int32_t>(resetting);
  char16_t text[kProfileStatusSize];
  profile_status_text(slot, summary.gearbox, current_host ? 1 : 0, resetting, text, kProfileStatusSize);
  // The spec sets no kept_paused_text, so the runner does not replace this text when the game
  // stays paused. If play resumes, enter_play_mode sets its own.
  set_status(wide(text));
  // Ends the modal loop, whose condition is that the window still exists.
  DestroyWindow(window);
  return 1;
}

LRESULT CALLBACK profile_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  ProfileWindowState* s = state_of(window);
  switch (message) {
    case WM_CREATE: {
      // The state pointer is the last argument create_profile gave to CreateWindowExW. It is
      // stored before the controls exist, so notifications they send while being created already
      // find it.
      s = static_cast<ProfileWindowState*>(reinterpret_cast<const CREATESTRUCTW*>(param)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
      // Returning -1 makes CreateWindowExW fail, and modal_window_open then takes its failure
      // path.
      if (!s) return -1;
      create_controls(window, s);
      profile_fill(s);
      return 0;
    }
    case WM_COMMAND:
      if (s && on_command(window, s, word) == 0) return 0;
      break;
    // Closes like Cancel: nothing is saved and reset_requested keeps its zero.
    case WM_CLOSE: DestroyWindow(window); return 0;
  }
  return tool_window_default(window, message, word, param);
}

namespace {

HWND create_profile(HWND owner, void* context) {
  // WS_EX_CONTROLPARENT lets dialog navigation move among the child controls. The context travels
  // on to WM_CREATE.
  return CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kProfileClass, L"Profile", WS_CAPTION | WS_SYSMENU,
                         CW_USEDEFAULT, CW_USEDEFAULT, 490, 465, owner, nullptr, g_instance, context);
}

HWND profile_first_focus(HWND, void* context) { return static_cast<ProfileWindowState*>(context)->mode_combo; }

// A reset asked for in the window replaces the resume.
void profile_closed(ModalClosed* closed, void* context) {
  // Without a requested reset, handled stays 0 and the runner resumes the game if it had paused
  // it.
  if (static_cast<ProfileWindowState*>(context)->reset_requested != 1 || !current_host) return;
  reset_rom();
  closed->handled = 1;
}

}  // namespace

void open_profile_window() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = profile_wnd_proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kProfileClass;
  RegisterClassW(&wc);  // a class already registered stays in use

  // The state lives here: the runner destroys the window before returning.
  ProfileWindowState state = {};
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.pause_text = L"Paused while editing the profile.";
  spec.create = create_profile;
  spec.first_focus = profile_first_focus;
  spec.closed = profile_closed;
  spec.context = &state;
  // The main window is activated on closing, and the earlier focus is put back only when the game
  // is not resumed.
  spec.focus_return = kModalFocusPlain;
  // kModalOwnerAlwaysEnabled leaves the main window enabled on closing even if it was disabled
  // when this window opened.
  spec.flags = kModalCentre | kModalShow | kModalOwnerAlwaysEnabled | kModalUpdateWhenKept;
  run_modal_window(spec);
}
