// A real StaticCore created from the canonical synthetic cartridge through static_core_create.
// The test binary links test_digest and one audio seam (apu_bridge or audio_double);
// with audio_double, reset the double before constructing a TestCore.
#pragma once
#include <string>

#include "core/static_core_api.h"

class TestCore {
 public:
  TestCore();
  ~TestCore();
  TestCore(const TestCore&) = delete;
  TestCore& operator=(const TestCore&) = delete;

  StaticCore* get() const { return core_; }
  StaticCore* operator->() const { return core_; }
  // Creation's message (empty on success).
  const std::string& message() const { return message_; }

 private:
  StaticCore* core_ = nullptr;
  std::string message_;
};
