// The core of the site cartridge for the tests of the bank-0F cases: the registers at a key, the
// bus accesses and edition hook calls in one timeline, refused accesses through the event hook's
// stop request, and the failure record.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/test_core.h"

namespace bank0f_test {

constexpr char kDefault[] = "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.";
constexpr char kOutside[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr uint16_t kStack = 0x01F0;

class Bank0FTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(core_.get(), nullptr) << core_.message();
    edition_hooks_double_reset();
    core()->sched.active = 1;  // the port stores go to the bridge (the audio double)
    core_set_event_hook(core(), &Bank0FTest::hook, this, kEventMaskBus);
  }

  StaticCore* core() { return core_.get(); }

  // 0F:pc in native mode, M0X0 unless m8 or x8 (M1X0 is m8), with S at $01F0 and DB and D 0.
  void at(uint16_t pc, bool m8 = false, bool x8 = false) {
    core()->e = 0;
    core()->pb = 0x0F;
    core()->pc = pc;
    core()->s = kStack;
    core()->db = 0;
    core()->d = 0;
    core()->p = uint8_t((core()->p & ~(kFlagM | kFlagX)) | (m8 ? kFlagM : 0) | (x8 ? kFlagX : 0));
  }

  void set_wram_word(uint32_t address, uint16_t value) {
    core()->wram[address] = uint8_t(value);
    core()->wram[address + 1] = uint8_t(value >> 8);
  }
  std::string wram_text(uint32_t address, size_t n) {
    return std::string(reinterpret_cast<const char*>(core()->wram + address), n);
  }

  // The n-th bus read or write from now (1-based) asks the core to stop, which refuses it.
  void stop_at_read(uint32_t n) { stop_read_ = reads_ + n; }
  void stop_at_write(uint32_t n) { stop_write_ = writes_ + n; }

  // The edition hooks called and the bus accesses made since the test began, in order:
  // "rally_note_race_end, R 001F6E=80" (bank, address and the byte read or written). A hook that
  // takes arguments shows them in hex: "menu_cursor_position(3,0)", "menu_input(8000)".
  std::string timeline() const {
    const EditionHooksDouble& d = edition_hooks_double();
    std::string out;
    uint32_t call = 0;
    auto add = [&out](const std::string& item) { out += (out.empty() ? "" : ", ") + item; };
    auto add_calls = [&](uint32_t until) {
      for (; call < until && call < kHookCallsKept; ++call) add(call_text(d.calls[call]));
    };
    for (const Access& a : accesses_) {
      add_calls(a.hooks_before);
      char text[16];
      std::snprintf(text, sizeof text, "%c %06X=%02X", a.write ? 'W' : 'R', a.address, a.value);
      add(text);
    }
    add_calls(d.count);
    return out;
  }

  void expect_failure(const char* reason, const char* location) {
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    EXPECT_STREQ(f.reason, reason);
    EXPECT_STREQ(f.location, location);
  }
  void expect_failure_at(const char* reason, uint16_t pc) {
    char location[16];
    std::snprintf(location, sizeof location, "0F:%04X", pc);
    expect_failure(reason, location);
  }

 private:
  static std::string call_text(const EditionHookCall& c) {
    char args[24] = "";
    switch (c.hook) {
      case kHookCursorPosition:
      case kHookCursorWidth: std::snprintf(args, sizeof args, "(%X,%X)", c.value, c.second); break;
      case kHookMenuInput: std::snprintf(args, sizeof args, "(%04X)", c.value); break;
      case kHookCueOnChange: std::snprintf(args, sizeof args, "(%02X)", c.value); break;
      default: break;
    }
    return std::string(edition_hook_name(c.hook)) + args;
  }

  struct Access {
    bool write;
    uint32_t address;
    uint8_t value;
    uint32_t hooks_before;  // edition hook calls made before it
  };

  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<Bank0FTest*>(user);
    const bool write = event->type == kEventBusWrite;
    if (!write && event->type != kEventBusRead) return 0;
    self->accesses_.push_back({write, event->value, event->data, edition_hooks_double().count});
    return write ? ++self->writes_ == self->stop_write_ : ++self->reads_ == self->stop_read_;
  }

  FreshAudioDouble fresh_;
  TestCore core_;
  std::vector<Access> accesses_;
  uint32_t reads_ = 0, writes_ = 0;
  uint32_t stop_read_ = 0, stop_write_ = 0;
};

}  // namespace bank0f_test
