// The open-file dialog of the program: the platform's own.
#include "launcher/launcher_seams.h"

BOOL launcher_open_file_dialog(OPENFILENAMEW* dialog) { return GetOpenFileNameW(dialog); }
