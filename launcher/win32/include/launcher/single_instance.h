// One copy of the program per folder: the first copy holds a named mapping of its folder's
// identity (volume serial number and file index); a second copy started in the same folder,
// through whatever path, brings the first's window to the front and ends, so that two copies
// never share settings.ini, the Data files or a temporary file name.
#pragma once
#include <windows.h>

// 1 when this is the first copy of the program in its folder (the claim lasts as long as the
// process); 0 when another copy runs there: its window has then been brought to the front.
int claim_program_folder();
// Tells later copies which window to bring to the front.
void publish_main_window(HWND window);
