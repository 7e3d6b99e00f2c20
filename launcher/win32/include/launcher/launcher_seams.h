// Link-time seams of the front end. The program links the platform's answers (launcher_seams);
// the window tests link their own, which put the program folder in a temporary folder, answer
// every message box and file dialog, and can slow down the creation of a game host.
#pragma once
#include <windows.h>

#include <commdlg.h>

#include <cstddef>
#include <cstdint>

struct GameHost;
struct PlayerProfileSummary;

// The program's own file name, as GetModuleFileNameW of the process's module reports it:
// the units written without the terminator, `capacity` when the name was cut, 0 on failure.
DWORD launcher_module_file_name(wchar_t* out, DWORD capacity);

// Every message box of the front end: the button the user chose (IDOK, IDYES, ...), 0 when
// the box could not be shown.
int launcher_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);

// The open-file dialog: nonzero with the chosen path in the record's file buffer, 0 when
// cancelled or failed.
BOOL launcher_open_file_dialog(OPENFILENAMEW* dialog);

// Called right after the start-up check has read settings.ini (the program's does nothing; the
// window tests start another program there that takes the file).
void launcher_settings_checked(const wchar_t* settings_path);

// host_create as the ROM loader thread calls it.
int launcher_host_create(GameHost** out_host, const uint8_t* rom, size_t size, char* reason, size_t capacity);
// host_reset as the Reset command calls it.
int launcher_host_reset(GameHost* host, char* reason, size_t capacity);

// The Profile window's read-back of a slot it has just saved (player_settings_get_profile_slot).
int launcher_profile_read_back(const char* player_path, uint32_t slot, PlayerProfileSummary* summary);

// The ROM loader's thread: CreateThread with the default stack, started at once; null on failure.
HANDLE launcher_create_thread(LPTHREAD_START_ROUTINE entry, void* parameter);
// The ROM loader's zero-filled allocations, by what they hold; null when refused.
constexpr uint32_t kLoaderAllocPath = 0;     // the request's copy of the image path
constexpr uint32_t kLoaderAllocRequest = 1;  // the LoaderRequest
constexpr uint32_t kLoaderAllocResult = 2;   // the LoaderResult
constexpr uint32_t kLoaderAllocImage = 3;    // the image's 524,288 bytes
void* launcher_loader_alloc(uint32_t what, size_t count, size_t size);
