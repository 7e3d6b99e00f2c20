// The Audio Settings window: a working copy of AudioSettings in the controls of kControls, the
// diagnostics of the moment before it opened, OK that validates and applies, and its own modal
// message loop over the main window.
#include "launcher/modal_window.h"
#include "launcher/audio_settings_window.h"

#include <cwchar>
#include <utility>

#include "launcher/audio_settings_form.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/save_reports.h"
#include "launcher/startup.h"
#include "launcher/text16.h"

namespace {

// Lets the user edit a private copy of the audio settings and puts it in force only after OK.
// open_audio_settings copies the global settings and live statistics into a dialog record on its
// stack, and the modal runner creates the window with that record as its creation parameter.
// WM_NCCREATE stores the pointer, and WM_CREATE builds the controls from a table and fills them
// from the copy. OK reads the controls back into the copy and sets the applied flag if every value
// is accepted. The closing callback then sees that flag, and apply replaces the global settings,
// saves them and restarts the sound of a running game.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
// No CBS_SORT: items must stay in the order they are added, because volume, latency and resampler
// use the item index as the value itself. The drop-down list style allows no typing, so a
// selection is always one of the items or none.
constexpr DWORD kList = kChild | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kScrollList = kList | WS_VSCROLL;
// Read-only but still a tab stop, so the text can be reached, scrolled and copied from the
// keyboard.
constexpr DWORD kDiagnostics = kChild | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefaultButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;

constexpr int kFieldText = 64;
// Each rate travels as item data, so rates may be added or reordered here without changing what a
// saved setting means.
constexpr int kOutputRates[] = {32040, 44100, 48000, 96000};
// The index is the stored resampler_mode, so this order must not change; a fourth name also needs
// the upper limit of 2 in audio_settings_read raised.
const wchar_t* const kResamplers[] = {L"Cubic Hermite", L"Linear", L"Nearest-neighbour"};

// Selects the branch of create_controls that builds the row, and with it which of the row's fields
// are used.
enum ControlKind { kCheck, kLabel, kGroupBox, kDropList, kNumber, kDiagnosticsEdit, kPush };

// One control of the window, in creation (and tab) order.
struct ControlRow {
  ControlKind kind;
  // 0 for labels and group boxes, which are not looked up by id.
  int id;
  const wchar_t* text;
  // Not every kind uses the size: a checkbox is always 24 high and a number edit always 92 x 24.
  // For a drop-down list the height includes the opened list, so 260 is not the height of the
  // closed box.
  int x, y, width, height;
  DWORD style;                            // drop-down lists and buttons
  // A pointer to member, so one table can say where in the dialog record each window handle goes.
  HWND AudioSettingsDialog::*handle;      // null for none
  int32_t AudioSettings::*value;          // the initial value of a number edit
};

// The order matters beyond tabbing: a label's & mnemonic moves the focus to the next control that
// can take it, so each label stands directly before its list or edit. The ranges quoted in the
// labels are plain text and have to be kept equal to the bounds in kNumberFields by hand.
const ControlRow kControls[] = {
    {kCheck, kAudioIdEnable, L"Enable &audio output", 18, 12, 210, 24, 0, &AudioSettingsDialog::enable, nullptr},
    {kLabel, 0, L"DirectSound 8, signed 16-bit stereo; static DSP source: 32,040 Hz", 250, 16, 510, 22, 0, nullptr,
     nullptr},
    {kGroupBox, 0, L"Output and resampling", 10, 45, 370, 300, 0, nullptr, nullptr},
    {kLabel, 0, L"Output &device:", 25, 72, 110, 22, 0, nullptr, nullptr},
    {kDropList, kAudioIdDevice, L"", 140, 68, 220, 260, kScrollList, &AudioSettingsDialog::device, nullptr},
    {kLabel, 0, L"&Volume (0-100):", 25, 110, 110, 22, 0, nullptr, nullptr},
    {kDropList, kAudioIdVolume, L"", 140, 106, 92, 280, kScrollList, &AudioSettingsDialog::volume, nullptr},
    {kLabel, 0, L"Output &rate:", 25, 148, 110, 22, 0, nullptr, nullptr},
    {kDropList, kAudioIdRate, L"", 140, 144, 130, 180, kList, &AudioSettingsDialog::rate, nullptr},
    {kLabel, 0, L"Re&sampler:", 25, 186, 110, 22, 0, nullptr, nullptr},
    {kDropList, kAudioIdResampler, L"", 140, 182, 170, 150, kList, &AudioSettingsDialog::resampler, nullptr},
    {kCheck, kAudioIdLatencyEnable, L"Enable e&xtra latency (0-40 ms)", 25, 221, 230, 24, 0,
     &AudioSettingsDialog::latency_enable, nullptr},
    {kDropList, kAudioIdLatency, L"", 262, 218, 92, 280, kList, &AudioSettingsDialog::latency, nullptr},
    {kLabel, 0, L"Resume &fade (0-100 ms):", 25, 263, 190, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdResumeFade, L"", 220, 259, 92, 24, 0, &AudioSettingsDialog::resume_fade,
     &AudioSettings::resume_fade_ms},
    {kGroupBox, 0, L"Buffering and recovery", 390, 45, 395, 300, 0, nullptr, nullptr},
    {kLabel, 0, L"Safety &prebuffer (0-100 ms):", 405, 75, 220, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdSafety, L"", 650, 70, 92, 24, 0, &AudioSettingsDialog::safety, &AudioSettings::safety_buffer_ms},
    {kCheck, kAudioIdRecovery, L"Recover automatically from stale audio", 405, 113, 335, 24, 0,
     &AudioSettingsDialog::recovery, nullptr},
    {kLabel, 0, L"Recovery limit (10-500 ms):", 405, 154, 220, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdRecoveryLimit, L"", 650, 149, 92, 24, 0, &AudioSettingsDialog::recovery_limit,
     &AudioSettings::recovery_threshold_ms},
    {kCheck, kAudioIdRealign, L"Realign writer after an underrun", 405, 188, 335, 24, 0, &AudioSettingsDialog::realign,
     nullptr},
    {kLabel, 0, L"Safety prebuffer is the first control to raise for crunchy audio.", 405, 228, 365, 40, 0, nullptr,
     nullptr},
    {kGroupBox, 0, L"Clock synchronization", 10, 355, 370, 230, 0, nullptr, nullptr},
    {kCheck, kAudioIdDrift, L"Enable device-latency drift correction", 25, 382, 330, 24, 0, &AudioSettingsDialog::drift,
     nullptr},
    {kLabel, 0, L"Tolerance (0-20 ms):", 25, 421, 190, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdTolerance, L"", 262, 416, 92, 24, 0, &AudioSettingsDialog::tolerance,
     &AudioSettings::drift_tolerance_ms},
    {kLabel, 0, L"Maximum correction (0-10000 ppm):", 25, 459, 230, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdCorrection, L"", 262, 454, 92, 24, 0, &AudioSettingsDialog::correction,
     &AudioSettings::max_rate_adjustment_ppm},
    {kLabel, 0, L"Averaging window (1-60 frames):", 25, 497, 230, 22, 0, nullptr, nullptr},
    {kNumber, kAudioIdAveraging, L"", 262, 492, 92, 24, 0, &AudioSettingsDialog::averaging,
     &AudioSettings::averaging_frames},
    {kCheck, kAudioIdIntegral, L"Enable slow integral correction", 25, 532, 320, 24, 0, &AudioSettingsDialog::integral,
     nullptr},
    {kGroupBox, 0, L"Last live diagnostics (captured before this window paused audio)", 390, 355, 395, 230, 0, nullptr,
     nullptr},
    {kDiagnosticsEdit, kAudioIdDiagnostics, L"", 405, 382, 350, 185, 0, nullptr, nullptr},
    {kPush, kAudioIdDefaults, L"Restore defaults", 18, 602, 140, 32, kButton, nullptr, nullptr},
    {kPush, kAudioIdOk, L"OK", 535, 602, 105, 32, kDefaultButton, nullptr, nullptr},
    {kPush, kAudioIdCancel, L"Cancel", 650, 602, 105, 32, kButton, nullptr, nullptr},
};

// The number edits in the order OK reads them, with the name and bounds of their box.
struct NumberField {
  // Shared by audio_settings_fill, which writes the value into the edit, and audio_settings_read,
  // which parses it back.
  HWND AudioSettingsDialog::*handle;
  const wchar_t* label;
  int32_t minimum, maximum;
  int32_t AudioSettings::*value;
};
// Reading stops at the first refused field, so with several bad entries the user is told about the
// earliest one in this table, not the topmost one on the screen.
const NumberField kNumberFields[] = {
    {&AudioSettingsDialog::safety, L"Safety prebuffer", 0, 100, &AudioSettings::safety_buffer_ms},
    {&AudioSettingsDialog::tolerance, L"Drift tolerance", 0, 20, &AudioSettings::drift_tolerance_ms},
    {&AudioSettingsDialog::correction, L"Maximum rate correction", 0, 10000, &AudioSettings::max_rate_adjustment_ppm},
    {&AudioSettingsDialog::averaging, L"Averaging window", 1, 60, &AudioSettings::averaging_frames},
    {&AudioSettingsDialog::recovery_limit, L"Recovery threshold", 10, 500, &AudioSettings::recovery_threshold_ms},
    {&AudioSettingsDialog::resume_fade, L"Resume fade", 0, 100, &AudioSettings::resume_fade_ms},
};

// The checkboxes and their flags.
struct CheckField {
  HWND AudioSettingsDialog::*handle;
  int32_t AudioSettings::*flag;
};
// Only filling goes through this table; audio_settings_read names each flag itself. A new checkbox
// therefore needs a row here and a line there.
const CheckField kCheckFields[] = {
    {&AudioSettingsDialog::enable, &AudioSettings::enabled},
    {&AudioSettingsDialog::latency_enable, &AudioSettings::latency_enabled},
    {&AudioSettingsDialog::drift, &AudioSettings::drift_correction_enabled},
    {&AudioSettingsDialog::integral, &AudioSettings::integral_correction_enabled},
    {&AudioSettingsDialog::recovery, &AudioSettings::recovery_enabled},
    {&AudioSettingsDialog::realign, &AudioSettings::realign_on_underrun},
};

HINSTANCE instance_of(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)); }

// For a child window the menu argument of CreateWindowExW carries the control id, hence the cast
// through INT_PTR. The font is set on each control because a new one would otherwise draw in the
// old system font.
HWND create_control(HWND parent, DWORD ex_style, const wchar_t* window_class, const wchar_t* text, DWORD style, int id,
                    int x, int y, int width, int height) {
  HWND control = CreateWindowExW(ex_style, window_class, text, style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_of(parent), nullptr);
  set_default_gui_font(control);
  return control;
}

AudioSettingsDialog* dialog_of(HWND window) {
  return reinterpret_cast<AudioSettingsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A missing box counts as unchecked.
int checked(HWND box) { return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }

void add_item(HWND list, const wchar_t* text, LPARAM data) {
  const LRESULT index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // CB_ADDSTRING answers with a negative value when it fails, which must not be used as an index.
  if (index >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// Runs once per window, after all the lists exist; a second call would append every item again.
void fill_lists(AudioSettingsDialog* d) {
  add_item(d->device, L"Default Windows audio device", 0);
  const int32_t devices = audio_out_device_count();
  for (int32_t i = 0; i < devices; ++i) {
    char16_t name[kAudioDeviceNameSize] = {};
    if (audio_out_device_is_default(i)) continue;  // the first item already stands for it
    // A device whose name cannot be read or is empty is left out, since the name is the only thing
    // a choice is stored by.
    if (audio_out_device_name(i, name, kAudioDeviceNameSize) && name[0]) add_item(d->device, wide(name), 0);
  }
  wchar_t text[32];
  // Counts from 0 in steps of 1 so that index and percentage are the same number: item 75 reads
  // "75%" and is stored as 75. The latency list below follows the same rule with 0 to 40 ms.
  for (unsigned v = 0; v <= 100; ++v) {
    swprintf(text, 32, L"%u%%", v);
    add_item(d->volume, text, 0);
  }
  for (unsigned v = 0; v <= 40; ++v) {
    swprintf(text, 32, L"%u ms", v);
    add_item(d->latency, text, 0);
  }
  for (int rate : kOutputRates) {
    swprintf(text, 32, L"%d Hz", rate);
    // The item data is the rate in Hz, so index 2 carries 48000, and neither filling nor reading
    // has to parse the text.
    add_item(d->rate, text, rate);
  }
  for (const wchar_t* name : kResamplers) add_item(d->resampler, name, 0);
}

void create_controls(HWND window, AudioSettingsDialog* d) {
  for (const ControlRow& c : kControls) {
    HWND h = nullptr;
    switch (c.kind) {
      case kCheck: h = create_checkbox(window, c.id, c.text, c.x, c.y, c.width); break;
      case kLabel:
        // A hint of two lines is taller than a label.
        h = c.height == 22 ? create_label(window, c.text, c.x, c.y, c.width)
                           : create_control(window, 0, L"STATIC", c.text, kChild, 0, c.x, c.y, c.width, c.height);
        break;
      case kGroupBox: h = create_control(window, 0, L"BUTTON", c.text, kGroup, 0, c.x, c.y, c.width, c.height); break;
      case kDropList:
        h = create_control(window, WS_EX_CLIENTEDGE, L"COMBOBOX", c.text, c.style, c.id, c.x, c.y, c.width, c.height);
        break;
      // The edit starts with the value of the working copy; audio_settings_fill writes the same
      // number again once all controls exist.
      case kNumber: h = create_number_edit(window, c.id, c.x, c.y, d->working.*c.value); break;
      case kDiagnosticsEdit:
        h = create_control(window, WS_EX_CLIENTEDGE, L"EDIT", c.text, kDiagnostics, c.id, c.x, c.y, c.width, c.height);
        break;
      case kPush: h = create_control(window, 0, L"BUTTON", c.text, c.style, c.id, c.x, c.y, c.width, c.height); break;
    }
    // Rows without a member, such as labels and push buttons, are found by id or not needed later.
    if (c.handle) d->*c.handle = h;
  }
  // Must precede audio_settings_fill, which can only select items that are already in the lists.
  fill_lists(d);
  SendMessageW(window, DM_SETDEFID, kAudioIdOk, 0);
  char16_t text[kAudioDiagnosticsSize];
  // Formats the statistics and device name that open_audio_settings captured, so the text does not
  // change while the window is open.
  audio_settings_diagnostics(text, kAudioDiagnosticsSize, &d->stats, utf16(d->device_name));
  SetDlgItemTextW(window, kAudioIdDiagnostics, wide(text));
}

// 0..count - 1 of a list's selection, or -1.
LRESULT selection(HWND list) { return list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : CB_ERR; }

void read_device(AudioSettingsDialog* d) {
  // An empty name stands for the default device. It is set first, so every early return below,
  // including index 0 and no selection, ends with the default.
  d->working.device_name[0] = 0;
  const LRESULT index = selection(d->device);
  if (index <= 0) return;
  const LRESULT length = SendMessageW(d->device, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // 4096 characters plus the terminator exactly fill the buffer of 4097. CB_GETLBTEXT takes no
  // buffer size, so the length has to be checked before the text is fetched.
  if (length <= 0 || length > 4096) return;
  wchar_t text[4097] = {};
  if (SendMessageW(d->device, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) == CB_ERR) {
    return;
  }
  text16_copy(d->working.device_name, kAudioDeviceNameSize, utf16(text));
}

LRESULT create_window(HWND window) {
  AudioSettingsDialog* d = dialog_of(window);
  // Returning -1 from WM_CREATE makes Windows destroy the window and CreateWindowExW return null.
  if (!d) return -1;
  SetWindowTextW(window, kAudioSettingsTitle);
  create_controls(window, d);
  audio_settings_fill(d);
  return 0;
}

LRESULT command(HWND window, WPARAM word, LPARAM param) {
  AudioSettingsDialog* d = dialog_of(window);
  switch (LOWORD(word)) {
    case kAudioIdLatencyEnable:
    case kAudioIdDrift:
    case kAudioIdRecovery:
      // An automatic checkbox has already toggled when its click arrives, so the new state can be
      // read directly from the boxes.
      if (d) audio_settings_enable_controls(d);
      return 0;
    case kAudioIdDefaults:
      if (d) {
        // Only the working copy is reset, so Cancel after Restore defaults still leaves the
        // settings in force untouched.
        settings_audio_defaults(&d->working);
        audio_settings_fill(d);
      }
      return 0;
    case kAudioIdOk:
      // A refused value leaves the window open with applied still 0, so the user can correct it or
      // cancel.
      if (d && audio_settings_read(d, window)) {
        d->applied = 1;
        DestroyWindow(window);
      }
      return 0;
    case kAudioIdCancel: DestroyWindow(window); return 0;
  }
  return DefWindowProcW(window, WM_COMMAND, word, param);
}

// Runs after the window is gone. The result of saving is kept in a variable and reported last,
// because the message also depends on whether a game is running and how the audio restart went.
void apply(const AudioSettingsDialog& d) {
  // Assigned before saving, so the new settings hold for this session even when the file cannot be
  // written.
  g_audio_settings = d.working;
  const int saved = settings_audio_save(&g_audio_settings, utf16(g_settings_path));
  // Without a running game there is no audio output to restart; the settings are simply there for
  // the next start.
  if (!current_host) {
    say_settings_saved(saved, L"Audio settings saved. They will be used when the game starts.",
                       u"Audio settings kept");
    return;
  }
  const int restarted = launcher_audio_restart(1);
  // A restart counts as applied only if the output is really open. If it is not, disabled audio
  // explains that and gets its own message; with audio enabled, no success text is given.
  if (restarted && audio_out_is_open(&g_audio_output)) {
    say_settings_saved(saved, L"Audio settings applied.", u"Audio settings applied");
  } else if (!g_audio_settings.enabled) {
    say_settings_saved(saved, L"Audio settings applied. Audio output is disabled.", u"Audio output disabled");
  } else {
    // The restart's failure text stays unless the save failed too.
    say_settings_saved(saved, nullptr, u"Audio settings kept");
  }
}

}  // namespace

HWND create_checkbox(HWND parent, int id, const wchar_t* text, int x, int y, int width) {
  return create_control(parent, 0, L"BUTTON", text, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, id, x, y, width, 24);
}

HWND create_label(HWND parent, const wchar_t* text, int x, int y, int width) {
  return create_control(parent, 0, L"STATIC", text, kChild, 0, x, y, width, 22);
}

// ES_NUMBER only filters typing. Pasted text can still hold other characters and the range is not
// checked here, so the value has to be read through read_int_field.
HWND create_number_edit(HWND parent, int id, int x, int y, int32_t value) {
  wchar_t text[kText16NumberSize];
  swprintf(text, kText16NumberSize, L"%d", value);
  return create_control(parent, WS_EX_CLIENTEDGE, L"EDIT", text, kChild | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, id,
                        x, y, 92, 24);
}

// Takes the three governing checkboxes as input and sets the enabled state of the six dependent
// controls. This also decides what OK validates, because audio_settings_read skips disabled edits.
// Call it after any change to those boxes, whether by a click or by code.
void audio_settings_enable_controls(AudioSettingsDialog* d) {
  if (!d) return;
  const AudioSettingsEnables e =
      audio_settings_enables(static_cast<uint32_t>(checked(d->latency_enable)), static_cast<uint32_t>(checked(d->drift)),
                             static_cast<uint32_t>(checked(d->recovery)));
  const std::pair<HWND, uint32_t> rules[] = {{d->latency, e.latency_list},  {d->tolerance, e.tolerance},
                                             {d->correction, e.correction}, {d->averaging, e.averaging},
                                             {d->integral, e.integral},     {d->recovery_limit, e.recovery_limit}};
  for (const auto& [control, on] : rules) {
    if (control) enable_keeping_focus(control, on ? 1 : 0, GetParent(control));
  }
}

// Writes the whole working copy into the controls, both when the window is created and after
// Restore defaults. It must therefore overwrite each earlier choice rather than assume fresh
// controls.
void audio_settings_fill(AudioSettingsDialog* d) {
  if (!d) return;
  const AudioSettings& s = d->working;
  for (const CheckField& f : kCheckFields) {
    if (HWND box = d->*f.handle) SendMessageW(box, BM_SETCHECK, s.*f.flag ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  SendMessageW(d->volume, CB_SETCURSEL, static_cast<WPARAM>(s.volume_percent), 0);
  SendMessageW(d->latency, CB_SETCURSEL, static_cast<WPARAM>(s.latency_ms), 0);
  const LRESULT rates = SendMessageW(d->rate, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < rates; ++i) {
    // Matches by item data: 44100 selects index 1. A rate that is not in the list matches nothing
    // and leaves the selection as it was.
    if (SendMessageW(d->rate, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == s.output_sample_rate) {
      SendMessageW(d->rate, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      break;
    }
  }
  SendMessageW(d->resampler, CB_SETCURSEL, static_cast<WPARAM>(s.resampler_mode), 0);
  for (const NumberField& f : kNumberFields) {
    wchar_t text[kText16NumberSize];
    swprintf(text, kText16NumberSize, L"%d", s.*f.value);
    if (HWND edit = d->*f.handle) SetWindowTextW(edit, text);
  }
  // Selects the default device first, so a saved name that is no longer listed shows as the
  // default instead of keeping an earlier choice.
  SendMessageW(d->device, CB_SETCURSEL, 0, 0);
  if (s.device_name[0]) {
    // The start index -1 searches the whole list from the top, and the exact search keeps a name
    // from matching a longer one that begins with it.
    const LRESULT found =
        SendMessageW(d->device, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.device_name));
    if (found != CB_ERR) SendMessageW(d->device, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  // Has to come last, since it reads the check marks set above.
  audio_settings_enable_controls(d);
}

// Returns 1 when the text was accepted, with the number in out. Otherwise it names the field and
// its range, for example "Averaging window must be between 1 and 60.", and returns 0 so that the
// caller stops reading.
int read_int_field(HWND window, HWND edit, const wchar_t* label, int32_t minimum, int32_t maximum, int32_t* out) {
  if (!edit || !out) return 0;
  wchar_t text[kFieldText] = {};
  GetWindowTextW(edit, text, kFieldText);
  if (audio_int_field_parse(utf16(text), minimum, maximum, out)) return 1;
  wchar_t message[256];
  swprintf(message, 256, L"%ls must be between %d and %d.", label ? label : L"", minimum, maximum);
  message[255] = 0;
  launcher_message_box(window, message, L"Audio Settings", MB_OK | MB_ICONWARNING);
  // Done after the message box closes, so the focus ends in the refused field with its text
  // selected, ready to be overtyped.
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return 0;
}

// Copies the controls into the working copy step by step and returns 1 only if all of them were
// usable. A refusal midway leaves the copy partly updated; the caller must not apply it then, and
// the next OK reads everything again.
int audio_settings_read(AudioSettingsDialog* d, HWND window) {
  if (!d) return 0;
  AudioSettings& s = d->working;
  const LRESULT volume = selection(d->volume), latency = selection(d->latency);
  // No selection is -1 and is refused here, before anything is written. The limits are the last
  // items of the two lists. Latency is checked even while its list is disabled, because the
  // selection is still stored.
  if (volume < 0 || volume > 100 || latency < 0 || latency > 40) return 0;
  s.enabled = checked(d->enable);
  s.volume_percent = static_cast<int32_t>(volume);
  s.latency_enabled = checked(d->latency_enable);
  s.latency_ms = static_cast<int32_t>(latency);
  read_device(d);
  const LRESULT rate = selection(d->rate);
  if (rate < 0) return 0;
  // Stores the rate itself and not the index, so index 0 gives 32040.
  s.output_sample_rate = static_cast<int32_t>(SendMessageW(d->rate, CB_GETITEMDATA, static_cast<WPARAM>(rate), 0));
  const LRESULT resampler = selection(d->resampler);
  if (resampler < 0 || resampler > 2) return 0;
  s.resampler_mode = static_cast<int32_t>(resampler);
  // A disabled edit is not read: its setting keeps the value it had.
  for (const NumberField& f : kNumberFields) {
    HWND edit = d->*f.handle;
    if (edit && !IsWindowEnabled(edit)) continue;
    if (!read_int_field(window, edit, f.label, f.minimum, f.maximum, &(s.*f.value))) return 0;
  }
  s.drift_correction_enabled = checked(d->drift);
  s.integral_correction_enabled = checked(d->integral);
  s.recovery_enabled = checked(d->recovery);
  s.realign_on_underrun = checked(d->realign);
  return 1;
}

LRESULT CALLBACK audio_settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    case WM_NCCREATE: {
      const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(param);
      // Stored this early because WM_CREATE, which follows, already needs the dialog record.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
      // Goes on to the default handling, which must also see this message for the creation to
      // continue.
      break;
    }
    case WM_CREATE: return create_window(window);
    // Windows can send this before WM_NCCREATE, when no dialog record is stored yet, so it uses
    // only the message's own data.
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(param);
      info->ptMinTrackSize.x = kAudioSettingsWidth;
      info->ptMinTrackSize.y = kAudioSettingsHeight;
      return 0;
    }
    case WM_COMMAND: return command(window, word, param);
    case WM_CLOSE: DestroyWindow(window); return 0;
  }
  return tool_window_default(window, message, word, param);
}

namespace {

HWND create_audio_settings(HWND owner, void* context) {
  // Created without WS_VISIBLE; the centring and showing are asked of the runner through the flags
  // in open_audio_settings. WS_EX_CONTROLPARENT lets dialog navigation step into the child
  // controls.
  return CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kAudioSettingsClass, kAudioSettingsTitle,
                         WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, kAudioSettingsWidth,
                         kAudioSettingsHeight, owner, nullptr, g_instance, context);
}

void audio_settings_closed(ModalClosed*, void* context) {
  const AudioSettingsDialog& dialog = *static_cast<AudioSettingsDialog*>(context);
  // Cancel, the close button and Escape leave applied at 0, so the edited copy is dropped.
  if (dialog.applied) apply(dialog);
}

}  // namespace

void open_audio_settings() {
  // Zeroed so that applied starts at 0 and handles not yet created are null, which the functions
  // above test for.
  AudioSettingsDialog dialog = {};
  dialog.working = g_audio_settings;
  // Read before the runner is called, because opening the window pauses the game and the figures
  // should describe the sound as it was playing.
  audio_out_get_stats(&g_audio_output, &dialog.stats);
  if (g_audio_output.device_name[0]) {
    text16_copy(utf16(dialog.device_name), kAudioDeviceNameSize, g_audio_output.device_name);
  }
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.pause_text = L"Paused while Audio Settings is open.";
  spec.failure_text = L"Unable to open Audio Settings.";
  spec.create = create_audio_settings;
  spec.filter = modal_escape_closes;
  spec.closed = audio_settings_closed;
  // The window and the closing callback both use this local record through the pointer, so it has
  // to stay alive until run_modal_window returns.
  spec.context = &dialog;
  spec.focus_return = kModalFocusMain;
  spec.flags = kModalCentre | kModalShow | kModalPaint;
  run_modal_window(spec);
}
