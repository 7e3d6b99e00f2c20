// A file held open by a second program (file_holder.exe beside the test executable): with no
// sharing, or as a reader that denies writing. The constructor returns once the holder holds the
// file (or has ended without it); the hold lasts `ms` milliseconds, or until release() with
// kHoldUntilReleased.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>

constexpr DWORD kHoldUntilReleased = INFINITE;

class HeldFile {
 public:
  HeldFile(const std::wstring& file, DWORD ms, bool reader = false) {
    static std::atomic<int> count{0};
    const std::wstring name = L"Local\\vantorix-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++count);
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring exe = std::filesystem::path(self).parent_path().wstring() + L"\\file_holder.exe";
    std::wstring command = L"\"" + exe + L"\" \"" + file + L"\" " +
                           (ms == kHoldUntilReleased ? std::wstring(L"forever") : std::to_wstring(ms)) +
                           (reader ? L" read " : L" whole ") + name + L"-ready " + name + L"-release";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!ready_ || !release_ ||
        !CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_)) {
      ADD_FAILURE() << "file_holder.exe did not start";
      info_ = {};
      return;
    }
    // Holding, or ended without the file: however long the start takes.
    HANDLE either[] = {ready_, info_.hProcess};
    holding_ = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
  }
  ~HeldFile() {
    release();
    if (ready_) CloseHandle(ready_);
    if (release_) CloseHandle(release_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool holding() const { return holding_; }
  // Waits up to `ms` for the holder to let go by itself, then has it let go; returns once it
  // has ended.
  void release(DWORD ms = 0) {
    if (!info_.hProcess) return;
    if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) SetEvent(release_);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    info_ = {};
  }

 private:
  HANDLE ready_ = nullptr, release_ = nullptr;
  PROCESS_INFORMATION info_ = {};
  bool holding_ = false;
};
