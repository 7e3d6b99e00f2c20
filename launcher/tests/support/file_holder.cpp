// A second process for the window tests: holds a file open for the given time, as backup, sync
// and virus scanners do: with no sharing, or with "read" as a reader that lets others read but
// denies writing. file_holder.exe PATH MILLISECONDS [read]
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || (count != 3 && count != 4)) return 2;
  const bool reader = count == 4 && std::wcscmp(args[3], L"read") == 0;
  const DWORD access = reader ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = reader ? FILE_SHARE_READ : 0;
  // The test's own probe may hold the file for a moment.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 500 && file == INVALID_HANDLE_VALUE; ++tries) {
    file = CreateFileW(args[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Sleep(10);
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  Sleep(static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10)));
  CloseHandle(file);
  return 0;
}
