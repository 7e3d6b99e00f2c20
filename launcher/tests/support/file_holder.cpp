// A second process for the window tests: holds a file open, as backup, sync and virus scanners
// do: with no sharing ("whole"), or as a reader that lets others read but denies writing
// ("read"). It sets the event READY once it holds the file, and lets go when the event RELEASE
// is set or, unless MILLISECONDS is "forever", after that many milliseconds.
// file_holder.exe PATH MILLISECONDS|forever whole|read READY RELEASE
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count != 6) return 2;
  const bool reader = std::wcscmp(args[3], L"read") == 0;
  const DWORD hold = std::wcscmp(args[2], L"forever") == 0 ? INFINITE : std::wcstoul(args[2], nullptr, 10);
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, args[4]);
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, args[5]);
  if (!ready || !release) return 3;
  const DWORD access = reader ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = reader ? FILE_SHARE_READ : 0;
  // The program under test may hold the file for a moment.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 500 && file == INVALID_HANDLE_VALUE; ++tries) {
    file = CreateFileW(args[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Sleep(10);
  }
  if (file == INVALID_HANDLE_VALUE) return 1;
  SetEvent(ready);
  WaitForSingleObject(release, hold);
  CloseHandle(file);
  return 0;
}
