// Steps that drive a modal window from inside its own message loop: each runs from a thread
// timer on the test thread, one after another. A step that waits returns false and is tried
// again 10 ms later. A step still false after three seconds, or a window of the class still
// open three seconds after the last step, fails the test and closes the class's windows, so
// the run always ends.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/window_harness.h"

class ModalScript {
 public:
  explicit ModalScript(const wchar_t* window_class) : state_(std::make_shared<State>()) {
    state_->window_class = window_class;
  }
  ~ModalScript() {
    if (state_) state_->cancelled = true;
  }
  ModalScript(ModalScript&&) = default;
  ModalScript& operator=(ModalScript&&) = delete;

  ModalScript& then(std::function<void()> action) {
    state_->steps.push_back({"", [action] {
                               action();
                               return true;
                             }});
    return *this;
  }
  ModalScript& until(std::string what, std::function<bool()> condition) {
    state_->steps.push_back({std::move(what), std::move(condition)});
    return *this;
  }
  // Schedules the first step; the script runs from the next message loop.
  void start() { schedule(state_, 20); }
  bool finished() const { return state_->next == state_->steps.size(); }

 private:
  struct Step {
    std::string what;
    std::function<bool()> run;
  };
  struct State {
    std::vector<Step> steps;
    size_t next = 0;
    DWORD waiting_since = 0;
    bool cancelled = false;
    const wchar_t* window_class = nullptr;
  };
  std::shared_ptr<State> state_;

  static void schedule(const std::shared_ptr<State>& state, UINT ms) {
    harness::after(ms, [state] { run_next(state); });
  }

  static void close_all(const State& state) {
    while (HWND w = FindWindowW(state.window_class, nullptr)) DestroyWindow(w);
  }

  static void run_next(const std::shared_ptr<State>& state) {
    if (state->cancelled) return;
    if (!state->waiting_since) state->waiting_since = GetTickCount();
    const bool late = GetTickCount() - state->waiting_since > 3000;
    if (state->next >= state->steps.size()) {  // the window should close now
      if (!FindWindowW(state->window_class, nullptr)) return;
      if (late) {
        ADD_FAILURE() << "the window is still open after the script's last step";
        close_all(*state);
        return;
      }
      schedule(state, 10);
      return;
    }
    Step& step = state->steps[state->next];
    if (step.run()) {
      ++state->next;
      state->waiting_since = 0;
      schedule(state, 10);
      return;
    }
    if (late) {
      ADD_FAILURE() << "timed out waiting for: " << step.what;
      state->cancelled = true;
      close_all(*state);
      return;
    }
    schedule(state, 10);
  }
};
