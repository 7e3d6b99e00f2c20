// The Time Trial Leaderboard window: combo boxes for track, car and gearbox over a five-row
// list; the private store of time-trial.dat is read once at creation and freed on destruction.
#include "launcher/modal_window.h"
#include "launcher/leaderboard_window.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "host/host_time_trial.h"
#include "host/time_trial_file.h"
#include "launcher/frontend.h"
#include "launcher/leaderboard_rows.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"

namespace {

// The same value as IDCANCEL, so a click on Close is caught by the IDOK/IDCANCEL test in the
// window procedure.
constexpr int kCloseId = 2;
// The largest file that is read, checked before memory is allocated for it. A larger file counts
// as unreadable.
constexpr long long kMaxFileSize = 1048576;
constexpr wchar_t kNoteText[] = L"Top 5 by total time. Sectors show the fastest sector from any lap in that run.";

struct Column {
  const wchar_t* text;
  int width;
};
// A column's index is also its index in LeaderboardRow::cells, so the order here must match the
// order in which the row's cells are built. leaderboard_layout sets the last column's width again
// to suit the window.
const Column kColumns[kLeaderboardColumnCount] = {{L"Place", 48},     {L"Name", 94},      {L"Car", 100},
                                                  {L"Gearbox", 86},   {L"Total", 110},    {L"Sector 1", 100},
                                                  {L"Sector 2", 100}, {L"Sector 3", 100}};

// Null until on_create has stored the pointer; messages sent earlier in the creation see that
// null.
LeaderboardWindowState* state_of(HWND window) {
  return reinterpret_cast<LeaderboardWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND make_control(HWND window, const wchar_t* window_class, const wchar_t* text, DWORD style, int id, int x, int y,
                  int width, int height) {
  HWND control = CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
  set_default_gui_font(control);
  return control;
}

// Selects the first entry. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not fill the list;
// on_create does that once itself.
void add_entries(HWND combo, const wchar_t* const* texts, size_t count) {
  for (size_t i = 0; i < count; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// The order of creation is the tab order, and each label comes just before its combo box so that
// the label's Alt letter leads to that box. The places of the track box, list, note and button are
// provisional, as leaderboard_layout moves them; the car and gearbox boxes stay where they are put
// here.
void create_controls(HWND window, LeaderboardWindowState* s) {
  const DWORD combo = CBS_DROPDOWNLIST | WS_TABSTOP;
  make_control(window, L"STATIC", L"&Track", 0, 0, 12, 12, 200, 20);
  // A combo box's height includes its dropped list, hence 220 for a control that looks one line
  // high.
  s->track_combo = make_control(window, L"COMBOBOX", L"", combo, kLeaderboardTrackId, 12, 34, 780, 220);
  make_control(window, L"STATIC", L"C&ar", 0, 0, 12, 70, 200, 20);
  s->car_combo = make_control(window, L"COMBOBOX", L"", combo, kLeaderboardCarId, 12, 92, 300, 180);
  make_control(window, L"STATIC", L"&Gearbox", 0, 0, 336, 70, 200, 20);
  s->gearbox_combo = make_control(window, L"COMBOBOX", L"", combo, kLeaderboardGearboxId, 336, 92, 250, 180);
  s->list = make_control(window, WC_LISTVIEWW, L"Time Trial Top 5",
                         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, kLeaderboardListId, 12, 136, 800,
                         220);
  s->note = make_control(window, L"STATIC", kNoteText, 0, kLeaderboardNoteId, 12, 370, 800, 24);
  s->close_button = make_control(window, L"BUTTON", L"&Close", BS_DEFPUSHBUTTON | WS_TABSTOP, kCloseId, 360, 410, 96, 30);
  SendMessageW(window, DM_SETDEFID, kCloseId, 0);

  const wchar_t* tracks[kLeaderboardTrackCount];
  for (uint32_t i = 0; i < kLeaderboardTrackCount; ++i) tracks[i] = wide(kLeaderboardTracks[i]);
  add_entries(s->track_combo, tracks, kLeaderboardTrackCount);
  // Entry 0 stands for every car, so a selection is one more than the index in kLeaderboardCars:
  // selection 3 is kLeaderboardCars[2]. The gearbox box also starts with an entry for all.
  // leaderboard_fill hands these raw selections to leaderboard_build_row.
  const wchar_t* cars[] = {L"All cars", wide(kLeaderboardCars[0]), wide(kLeaderboardCars[1]), wide(kLeaderboardCars[2]),
                           wide(kLeaderboardCars[3])};
  add_entries(s->car_combo, cars, 5);
  const wchar_t* gearboxes[] = {L"All gearboxes", L"Automatic", L"Manual"};
  add_entries(s->gearbox_combo, gearboxes, 3);

  SendMessageW(s->list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int i = 0; i < static_cast<int>(kLeaderboardColumnCount); ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(kColumns[i].text);
    column.cx = kColumns[i].width;
    column.iSubItem = i;
    SendMessageW(s->list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

// Reads time-trial.dat into the store: 1 when parsed or missing, 0 when it could not be read.
int read_time_trial_file(TimeTrialStore* store) {
  FILE* file = _wfopen(g_time_trial_path, L"rb");
  if (!file) {
    // The file did not open. Only a file or folder that does not exist counts as "no results yet";
    // one that exists but cannot be opened, for example because it is locked, is a failure.
    // GetLastError must be read straight after the failed call, before another call replaces it.
    if (GetFileAttributesW(g_time_trial_path) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 1;
    }
    return 0;
  }
  int parsed = 0;
  // Stays -1 when the seek fails, which the range test below refuses. An empty file, size 0, is
  // refused too, so it gives 0 where a missing file gives 1.
  long long size = -1;
  if (_fseeki64(file, 0, SEEK_END) == 0) size = _ftelli64(file);
  if (size >= 1 && size <= kMaxFileSize && _fseeki64(file, 0, SEEK_SET) == 0) {
    uint8_t* bytes = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    // A failed allocation or a short read leaves parsed at 0. The buffer is freed and the file
    // closed on every path, and free accepts a null pointer.
    if (bytes && fread(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
      char reason[256];
      parsed = time_trial_parse(store, bytes, static_cast<size_t>(size), reason, sizeof reason);
    }
    free(bytes);
  }
  fclose(file);
  return parsed;
}

// The store starts zeroed, so a missing file leaves it as calloc made it and the note keeps its
// usual text. No memory or an unreadable file replaces the note, which is why the controls must
// exist before this runs.
void load_private_store(LeaderboardWindowState* s) {
  s->store = static_cast<TimeTrialStore*>(calloc(1, sizeof(TimeTrialStore)));
  if (!s->store || !read_time_trial_file(s->store)) SetWindowTextW(s->note, kLeaderboardReadFailed);
}

// Has the parameters of store_query so that leaderboard_fill can pick either one. The first is
// ignored here because the installed game is reached through current_host.
int host_query(void*, uint32_t track, int32_t car, int32_t gearbox, uint32_t position, TimeTrialResult* out) {
  return host_time_trial_query(current_host, track, car, gearbox, position, out);
}

int store_query(void* store, uint32_t track, int32_t car, int32_t gearbox, uint32_t position, TimeTrialResult* out) {
  return time_trial_query(static_cast<const TimeTrialStore*>(store), track, car, gearbox, position, out);
}

// The index of the chosen entry, or CB_ERR (-1) when nothing is selected.
int selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

LRESULT on_create(HWND window, const CREATESTRUCTW* create) {
  // Registers the list view's class, which must happen before create_controls makes the list.
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  auto* s = static_cast<LeaderboardWindowState*>(create->lpCreateParams);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  // An answer of -1 to WM_CREATE makes the system destroy the window and CreateWindowExW return
  // null.
  if (!s) return -1;
  create_controls(window, s);
  // The file is read only when no game is installed; otherwise the rows come from the game. This
  // goes before leaderboard_fill, which chooses its source by whether the store exists.
  if (!current_host) load_private_store(s);
  leaderboard_fill(s);
  leaderboard_layout(window, s);
  return 0;
}

}  // namespace

void leaderboard_fill(LeaderboardWindowState* state) {
  if (!state || !state->list) return;
  const int track = selection(state->track_combo);
  const int car = selection(state->car_combo);
  const int gearbox = selection(state->gearbox_combo);
  SendMessageW(state->list, LVM_DELETEALLITEMS, 0, 0);
  // An installed game is asked before the private store. With neither, the query is null and
  // leaderboard_build_row still builds each row.
  const LeaderboardQuery query = current_host ? host_query : state->store ? store_query : nullptr;
  for (uint32_t position = 0; position < kLeaderboardRowCount; ++position) {
    LeaderboardRow row;
    leaderboard_build_row(query, state->store, track, car, gearbox, position, &row);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(position);
    item.pszText = wide(row.cells[0]);
    const int index = static_cast<int>(SendMessageW(state->list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // A row that could not be inserted has no index to hang its other cells on. An insert sets
    // only the first column, so the rest are set one by one at the index it returned.
    if (index < 0) continue;
    for (int sub = 1; sub < static_cast<int>(kLeaderboardColumnCount); ++sub) {
      LVITEMW cell = {};
      cell.iSubItem = sub;
      cell.pszText = wide(row.cells[sub]);
      SendMessageW(state->list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&cell));
    }
  }
}

void leaderboard_layout(HWND window, LeaderboardWindowState* state) {
  RECT client;
  if (!state || !GetClientRect(window, &client)) return;
  // The list, note and button hang from the bottom edge. With a client height of 460 the list is
  // 240 high and ends at 376, the note runs from 384 to 408 and the button from 416 to 446.
  // Changing one offset means checking its neighbours.
  const int w = client.right, h = client.bottom;
  MoveWindow(state->track_combo, 12, 34, w - 24, 220, TRUE);
  MoveWindow(state->list, 12, 136, w - 24, h - 220, TRUE);
  SendMessageW(state->list, LVM_SETCOLUMNWIDTH, kLeaderboardColumnCount - 1, leaderboard_last_column_width(w));
  MoveWindow(state->note, 12, h - 76, w - 24, 24, TRUE);
  MoveWindow(state->close_button, (w - 96) / 2, h - 44, 96, 30, TRUE);
}

LRESULT CALLBACK leaderboard_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  LeaderboardWindowState* s = state_of(window);
  switch (message) {
    case WM_CREATE: return on_create(window, reinterpret_cast<const CREATESTRUCTW*>(param));
    case WM_SIZE:
      if (s) leaderboard_layout(window, s);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(param);
      info->ptMinTrackSize.x = 850;
      info->ptMinTrackSize.y = 440;
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(word) == IDOK || LOWORD(word) == IDCANCEL) {
        DestroyWindow(window);
        return 0;
      }
      // Whichever of the three boxes changed, the whole list is built again from all three
      // selections.
      if (HIWORD(word) == CBN_SELCHANGE && s) {
        leaderboard_fill(s);
        return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
      // Only the store is freed. The state itself is a local of open_leaderboard, which outlives
      // the window.
      if (s) {
        free(s->store);
        s->store = nullptr;
      }
      return 0;
  }
  return tool_window_default(window, message, word, param);
}

namespace {

// The context comes back as lpCreateParams in on_create, which stores it as the window's state.
HWND create_leaderboard(HWND owner, void* context) {
  return CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kLeaderboardClass, L"Time Trial Leaderboard",
                         WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 850, 500, owner, nullptr, g_instance,
                         context);
}

HWND leaderboard_first_focus(HWND, void* context) { return static_cast<LeaderboardWindowState*>(context)->track_combo; }

}  // namespace

void open_leaderboard() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = leaderboard_wnd_proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  // A class background given as a system colour is the colour's index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kLeaderboardClass;
  RegisterClassW(&wc);  // a class already registered stays in use

  // The state and the private store live here: the runner destroys the window before returning.
  LeaderboardWindowState state = {};
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.pause_text = L"Paused while Leaderboard is open.";
  spec.create = create_leaderboard;
  spec.first_focus = leaderboard_first_focus;
  spec.context = &state;
  spec.focus_return = kModalFocusMain;
  spec.flags = kModalShow | kModalOwnerAlwaysEnabled;
  run_modal_window(spec);
}
