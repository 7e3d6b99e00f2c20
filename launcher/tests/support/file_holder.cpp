// A second process for the window tests: holds a file open with no sharing, as backup, sync
// and virus scanners do, for the given time. file_holder.exe PATH MILLISECONDS
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count != 3) return 2;
  // The test's own probe may hold the file for a moment.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 500 && file == INVALID_HANDLE_VALUE; ++tries) {
    file = CreateFileW(args[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE) Sleep(10);
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  Sleep(static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
