// The main menu and the commands of the main window, update_controls, and the commands that
// change settings.
#include "host/game_host.h"
#include "launcher/audio_settings_window.h"
#include "launcher/control_states.h"
#include "launcher/controls_window.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/leaderboard_window.h"
#include "launcher/main_commands.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/profile_store.h"
#include "launcher/profile_window.h"
#include "launcher/rom_loading.h"
#include "launcher/save_reports.h"
#include "launcher/screenshots.h"
#include "launcher/settings_window.h"
#include "launcher/snapshot_window.h"

// Set by save_settings_at_exit after its one pass, successful or not, so that later calls on the
// way out do nothing. The flag below keeps the outcome for the report made when the main window is
// destroyed.
uint32_t settings_written_at_exit = 0;
uint32_t settings_failed_at_exit = 0;

namespace {

struct MenuItem {
  UINT id;  // 0 for a separator
  const wchar_t* text;
};

// The text after a tab is only shown as the shortcut; the keys themselves are handled in the main
// window's procedure, so a change of key must be made in both places. Ids shared with the toolbar
// let one case of main_command serve the button and the menu item.
const MenuItem kFileMenu[] = {
    {kCmdBrowseRom, L"&Browse ROM..."},
    {kCmdRun, L"&Run\tF7"},
    {kIdPlay, L"&Play\tEscape"},
    {kIdReset, L"R&eset ROM"},
    {0, nullptr},
    {kCmdQuickSave, L"Save Current Snapshot\t1"},
    {kCmdQuickLoad, L"Load Current Snapshot\t2"},
    {kCmdSaveSnapshot, L"Save Snapshot...\tF2"},
    {kCmdLoadSnapshot, L"Load Snapshot...\tF3"},
    {kCmdCapture, L"Capture Game Frame\tF8"},
    {0, nullptr},
    {kCmdExit, L"E&xit\tAlt+F4"},
};

const MenuItem kSettingsMenu[] = {
    {kIdSettings, L"&Settings...\tF4"},
    {kIdControls, L"&Controller Bindings...\tF5"},
    {kIdAudio, L"&Audio Settings...\tF6"},
    {kIdProfile, L"Prof&ile..."},
    {kIdLeaderboard, L"&Leaderboard..."},
    {0, nullptr},
    {kIdFullScreen, L"Use &Full Screen When Playing"},
    {kIdFps60, L"Experimental &60 FPS"},
    {kIdAutoRun, L"Auto-&Run at Startup"},
    {0, nullptr},
    {kCmdAbout, L"A&bout"},
};

// Takes the item count from the array. If an item cannot be added, the half-built popup is
// destroyed and null returned, so a caller never gets an incomplete menu.
template <size_t N>
HMENU build_popup(const MenuItem (&items)[N]) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  for (const MenuItem& item : items) {
    const BOOL ok = item.id ? AppendMenuW(popup, MF_STRING, item.id, item.text) : AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    if (!ok) {
      DestroyMenu(popup);
      return nullptr;
    }
  }
  return popup;
}

// A missing box reads as unchecked, so a caller that would store the result must first check that
// the box exists, as save_settings_at_exit does.
int box_checked(uint32_t id) {
  HWND box = toolbar_window(id);
  return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

// BM_SETCHECK sends no WM_COMMAND, so setting a box from code does not run its command again.
void set_box(uint32_t id, int checked) {
  if (HWND box = toolbar_window(id)) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A check box command: from the menu (no control) the box is flipped first; the box flips
// itself when clicked. The box's state afterwards.
int toggled_box(uint32_t id, LPARAM control) {
  if (!control) set_box(id, !box_checked(id));
  return box_checked(id);
}

int path_selected() {
  HWND field = toolbar_window(kIdPathField);
  return field && GetWindowTextLengthW(field) > 0 ? 1 : 0;
}

void enable(uint32_t id, uint32_t on) { enable_keeping_focus(toolbar_window(id), on ? 1 : 0, g_main_window); }

void label(uint32_t id, const wchar_t* text) {
  HWND control = toolbar_window(id);
  if (!control) return;
  SetWindowTextW(control, text);
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void enable_item(UINT id, uint32_t on) {
  EnableMenuItem(g_main_menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void check_item(UINT id, uint32_t on) { CheckMenuItem(g_main_menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

int save_frontend() { return settings_frontend_save(&g_frontend_settings, utf16(g_settings_path)); }

void show_about() {
  // open_info_window would only raise a window that is already open and leave its old text,
  // perhaps a failure report. Destroying it first clears g_info_window, so a new window is made
  // with the About text.
  if (g_info_window && IsWindow(g_info_window)) DestroyWindow(g_info_window);
  open_info_window(L"About Vantorix", wide(kAboutText), 520, 320);
}

}  // namespace

// Gives a complete bar or null. The caller owns the bar until it is set as a window's menu.
HMENU build_main_menu() {
  HMENU bar = CreateMenu();
  HMENU popups[2] = {build_popup(kFileMenu), build_popup(kSettingsMenu)};
  const wchar_t* names[2] = {L"&File", L"&Settings"};
  int attached = 0;
  if (bar && popups[0] && popups[1]) {
    while (attached < 2 && AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popups[attached]), names[attached])) {
      ++attached;
    }
  }
  if (attached == 2) return bar;
  // Destroying the bar also destroys the popups attached to it, so only the others are destroyed
  // here. If the second append fails, attached is 1: this loop destroys popups[1], and popups[0]
  // goes with the bar.
  for (int i = attached; i < 2; ++i) {
    if (popups[i]) DestroyMenu(popups[i]);
  }
  if (bar) DestroyMenu(bar);  // with the popups attached to it
  return nullptr;
}

void play_or_pause() {
  if (!current_host) return;
  if (game_paused) {
    enter_play_mode();
  } else {
    enter_launcher_mode(L"Paused. Choose Play or press Escape to continue.");
  }
}

// Returns 1 when the id is a command here, even if it had nothing to do; on 0 the main window
// passes the message to the default procedure. control is WM_COMMAND's lParam: the control's
// handle, or 0 from the menu.
int main_command(UINT id, LPARAM control) {
  switch (id) {
    // One button with two uses: it runs the ROM when a path is there and browses when not.
    // update_controls sets its label.
    case kIdBrowseRun:
      if (path_selected()) start_rom_load();
      else browse_for_rom();
      return 1;
    case kCmdBrowseRom: browse_for_rom(); return 1;
    case kCmdRun:
      if (!current_host) start_rom_load();
      return 1;
    case kIdPlay: play_or_pause(); return 1;
    case kIdReset: reset_rom(); return 1;
    case kCmdQuickSave: quick_save_snapshot(); return 1;
    case kCmdQuickLoad: quick_load_snapshot(); return 1;
    case kCmdSaveSnapshot: open_snapshot_window(1); return 1;
    case kCmdLoadSnapshot: open_snapshot_window(0); return 1;
    case kCmdCapture: capture_game_frame(); return 1;
    // Goes through WM_CLOSE rather than destroying the window, so that a ROM load in progress is
    // stopped first.
    case kCmdExit: SendMessageW(g_main_window, WM_CLOSE, 0, 0); return 1;
    case kIdSettings: open_settings(); return 1;
    case kIdControls: open_controller_bindings(); return 1;
    case kIdAudio: open_audio_settings(); return 1;
    case kIdProfile: open_profile_window(); return 1;
    case kIdLeaderboard: open_leaderboard(); return 1;
    case kIdFullScreen: {
      const int on = toggled_box(kIdFullScreen, control);
      g_frontend_settings.full_screen_on_play = static_cast<uint32_t>(on);
      say_settings_saved(save_frontend(), nullptr,
                         on ? u"Full screen when playing turned on" : u"Full screen when playing turned off");
      update_controls();
      return 1;
    }
    case kIdAutoRun: {
      const int on = toggled_box(kIdAutoRun, control);
      g_frontend_settings.auto_run_on_load = static_cast<uint32_t>(on);
      say_settings_saved(save_frontend(),
                         on ? L"Auto-Run enabled for the next launch."
                            : L"Auto-Run disabled. Adjacent ROMs will load and wait for Play.",
                         on ? u"Auto-Run enabled" : u"Auto-Run disabled");
      update_controls();  // the menu's check mark follows the box
      return 1;
    }
    case kIdFps60:
      // A clicked box has already flipped itself, so its state is the wanted value. From the menu
      // nothing has flipped, so the wanted value is the opposite of the setting. The box is
      // brought into line by update_controls.
      set_experimental_60fps(control ? box_checked(kIdFps60) : !g_frontend_settings.experimental_60fps);
      return 1;
    case kCmdAbout: show_about(); return 1;
  }
  return 0;
}

// Collects the present state, lets control_states decide and applies the answer to toolbar and
// menu. It must run after any change to these inputs. Full Screen and Auto-Run are read from their
// boxes, not the settings, so a box has to be set before this call for its menu check mark to
// follow.
void update_controls() {
  ControlInputs in = {};
  in.loading = rom_load_active() ? 1 : 0;
  in.host_installed = current_host ? 1 : 0;
  in.path_selected = static_cast<uint32_t>(path_selected());
  // Read from the setting, not the box: a click flips the box before the change is accepted, and
  // the change may yet be given up.
  in.fps60 = g_frontend_settings.experimental_60fps;
  in.full_screen_box = static_cast<uint32_t>(box_checked(kIdFullScreen));
  in.auto_run_box = static_cast<uint32_t>(box_checked(kIdAutoRun));
  const ControlStates s = control_states(&in);

  enable(kIdBrowseRun, s.browse_run);
  label(kIdBrowseRun, s.browse_run_says_run ? L"&Run" : L"&Browse");
  enable(kIdPlay, s.play);
  label(kIdPlay, L"&Play");
  enable(kIdReset, s.reset);
  enable(kIdControls, s.controls);
  for (uint32_t id : {kIdAudio, kIdProfile, kIdLeaderboard, kIdSettings}) enable(id, s.tool_buttons);
  for (uint32_t id : {kIdFullScreen, kIdAutoRun, kIdFps60}) enable(id, s.check_boxes);
  set_box(kIdFps60, static_cast<int>(s.fps60_box_checked));

  enable_item(kIdFps60, s.menu_fps60);
  check_item(kIdFps60, s.menu_fps60_checked);
  enable_item(kCmdBrowseRom, s.menu_browse);
  enable_item(kCmdRun, s.menu_run);
  enable_item(kIdReset, s.menu_reset);
  enable_item(kIdPlay, s.menu_play);
  enable_item(kIdAudio, s.menu_tools);
  enable_item(kIdProfile, s.menu_tools);
  check_item(kIdFullScreen, s.menu_full_screen_checked);
  check_item(kIdAutoRun, s.menu_auto_run_checked);
  // Skipped in the play layout and while there is no main window to draw on.
  if (!play_layout_active && g_main_window) DrawMenuBar(g_main_window);
}

// The game is paused first, since a notice may be shown and the game's own mode is switched. Both
// ways out update the controls and hand the result of the pause to resume_if.
void set_experimental_60fps(int on) {
  const int paused = pause_running_game(L"Paused while Experimental 60 FPS is changed.");
  if (on && !g_frontend_settings.experimental_60fps_notice_shown) {
    // If the notice cannot be shown, neither the setting nor the notice flag changes, so the next
    // attempt to turn it on tries the notice again. The flag set below is saved along with the
    // setting.
    if (!show_fps60_notice()) {
      set_status(kFps60NoticeFailed);
      update_controls();
      resume_if(paused);
      return;
    }
    g_frontend_settings.experimental_60fps_notice_shown = 1;
  }
  g_frontend_settings.experimental_60fps = on ? 1 : 0;
  if (current_host) host_set_experimental_60fps(current_host, on ? 1 : 0);
  say_settings_saved(save_frontend(), on ? L"Experimental 60 FPS enabled." : L"Experimental 60 FPS disabled.",
                     on ? u"Experimental 60 FPS enabled" : u"Experimental 60 FPS disabled");
  update_controls();
  resume_if(paused);
}

static void settings_applied() {
  say_settings_saved(save_frontend(), L"Settings changed and saved.", u"Settings changed");
  // The box must follow the new setting before update_controls, which takes the menu's check mark
  // from the box. A stale box would also overwrite the setting in save_settings_at_exit.
  set_box(kIdAutoRun, static_cast<int>(g_frontend_settings.auto_run_on_load));
  update_controls();
  InvalidateRect(g_main_window, nullptr, TRUE);
}

void open_settings() {
  run_settings_window(g_main_window, g_instance, &g_frontend_settings, L"Paused while Settings is open.",
                      settings_applied);
}

static void controls_applied() {
  say_settings_saved(save_frontend(), L"Control settings changed and saved.", u"Control settings changed");
  update_controls();
}

void open_controller_bindings() {
  run_controls_window(g_main_window, g_instance, &g_frontend_settings, &g_gamepad,
                      L"Paused while Controller Bindings is open.", controls_applied);
}

void save_settings_at_exit() {
  // A normal close comes here twice, from close_now and again from WM_DESTROY; the end of a
  // session may call it too. Only the first call writes.
  if (settings_written_at_exit) return;
  // The boxes have the last word, but only while they exist: a missing box would read as 0 and
  // turn the setting off.
  if (toolbar_window(kIdAutoRun)) g_frontend_settings.auto_run_on_load = static_cast<uint32_t>(box_checked(kIdAutoRun));
  if (toolbar_window(kIdFullScreen)) {
    g_frontend_settings.full_screen_on_play = static_cast<uint32_t>(box_checked(kIdFullScreen));
  }
  const char16_t* path = utf16(g_settings_path);
  // A single & and not &&, so the audio settings are written even when the first write fails. On
  // the next line profile_flush stands before && for the same reason: it runs whatever the result
  // of these writes.
  const int written = settings_frontend_write(&g_frontend_settings, path) & settings_audio_write(&g_audio_settings, path);
  const int saved = profile_flush(path) && written;
  // Refused writes (settings.ini unreadable at start-up) were said at start-up and at each change.
  settings_failed_at_exit = !saved && !profile_writes_refused(utf16(g_settings_path)) ? 1 : 0;
  settings_written_at_exit = 1;
}
