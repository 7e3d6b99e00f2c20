// The program's own file name: the process's module.
#include "launcher/launcher_seams.h"

DWORD launcher_module_file_name(wchar_t* out, DWORD capacity) { return GetModuleFileNameW(nullptr, out, capacity); }
