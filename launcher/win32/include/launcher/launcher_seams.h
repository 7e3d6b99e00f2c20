// Link-time seams of the front end. The program links the platform's answers (launcher_seams);
// the window tests link their own, which put the program folder in a temporary folder and
// answer every message box.
#pragma once
#include <windows.h>

// The program's own file name, as GetModuleFileNameW of the process's module reports it:
// the units written without the terminator, `capacity` when the name was cut, 0 on failure.
DWORD launcher_module_file_name(wchar_t* out, DWORD capacity);

// Every message box of the front end: the button the user chose (IDOK, IDYES, ...), 0 when
// the box could not be shown.
int launcher_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
