// The message loop over a real frame timer: a due tick runs after at most 32 messages, the
// quit code ends it, and a first wait refused for its touch and pointer bits is retried.
#include <gtest/gtest.h>

#include <vector>

#include "frame_loop_double.h"
#include "launcher/frontend.h"
#include "launcher/startup.h"

namespace {

constexpr UINT kCounted = WM_APP + 50;
std::vector<int> g_handled;  // the number of each counted message, in handling order

LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == kCounted) {
    g_handled.push_back(static_cast<int>(word));
    if (word == 1) {
      // The timer falls due while the first batch is handled.
      LARGE_INTEGER due;
      due.QuadPart = -1;
      SetWaitableTimer(g_frame_pacer.timer, &due, 0, nullptr, nullptr, FALSE);
      Sleep(5);
    }
    if (word == 40) PostQuitMessage(7);
    return 0;
  }
  return DefWindowProcW(window, message, word, param);
}

class MessageLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_loop_double = {};
    g_handled.clear();
    g_frame_pacer.timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    ASSERT_NE(g_frame_pacer.timer, nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = counting_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VantorixLoopTest";
    RegisterClassW(&wc);
    window = CreateWindowW(wc.lpszClassName, L"loop", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    if (g_frame_pacer.timer) CloseHandle(g_frame_pacer.timer);
    g_frame_pacer.timer = nullptr;
  }
  HWND window = nullptr;
};

TEST_F(MessageLoop, ADueTickRunsBetweenThe32ndAnd33rdOfFortyMessages) {
  std::vector<size_t> handled_at_tick;
  frame_loop_double.on_tick = [&] { handled_at_tick.push_back(g_handled.size()); };
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(PostMessageW(window, kCounted, i, 0));
  EXPECT_EQ(frontend_message_loop(), 7);
  EXPECT_EQ(handled_at_tick, (std::vector<size_t>{32}));
  ASSERT_EQ(g_handled.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(g_handled[i], i + 1);
  EXPECT_EQ(g_frame_pacer.timer, nullptr) << "closed on leaving";
}

std::vector<DWORD> g_masks;
int g_refusals = 0;
DWORD refusing_wait(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags) {
  g_masks.push_back(mask);
  if (g_refusals > 0) {
    --g_refusals;
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return MsgWaitForMultipleObjectsEx(count, handles, timeout, mask, flags);
}

TEST_F(MessageLoop, AFirstWaitRefusedForItsMaskIsRetriedWithThePlainInputMask) {
  g_masks.clear();
  g_refusals = 1;
  PostQuitMessage(0);
  EXPECT_EQ(frontend_message_loop_with(refusing_wait), 0);
  EXPECT_EQ(g_masks, (std::vector<DWORD>{0x1CFF, 0x04FF}));

  // A second refusal, or a failure of any later wait, ends the loop with 1.
  g_masks.clear();
  g_refusals = 2;
  g_frame_pacer.timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  EXPECT_EQ(frontend_message_loop_with(refusing_wait), 1);
  EXPECT_EQ(g_masks, (std::vector<DWORD>{0x1CFF, 0x04FF}));
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
