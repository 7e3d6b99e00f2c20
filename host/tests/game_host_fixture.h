// A GameHost created from the synthetic cartridge over fake surfaces: the power-on key 00:8000
// (emulation mode) is a 4-cycle branch to itself, so every frame ends.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/static_core.h"
#include "core/rom_verify.h"
#include "host/game_host.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"
#include "testing/temp_dir.h"

constexpr ContextKey kPowerOnKey = fake_key(1, 1, 1, 0x00, 0x8000);

// host_create of an image that verification refuses: its text, and the out-pointer null.
inline void expect_create_refused(const std::vector<uint8_t>& image) {
  char expected[256] = "";
  ASSERT_EQ(rom_verify_image(image.data(), image.size(), nullptr, expected, sizeof expected), 0);
  GameHost* out = reinterpret_cast<GameHost*>(&expected);
  char reason[256] = "old";
  EXPECT_EQ(host_create(&out, image.data(), image.size(), reason, sizeof reason), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_STREQ(reason, expected);
  EXPECT_NE(reason[0], 0);
}

struct HostFixture : ::testing::Test {
  TempDir dir;
  GameHost* host = nullptr;

  void SetUp() override { create_host(); }
  void TearDown() override { host_destroy(host); }

  // The test's own doubles, reset before every host is created.
  virtual void reset_doubles() {}

  // A fresh host in `host`, the doubles and the script reset (the previous host destroyed).
  void create_host() {
    host_destroy(host);
    host = nullptr;
    reset_doubles();
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kPowerOnKey, fake_spin, 4);
    const auto image = synthetic_cartridge();
    char reason[256] = "";
    ASSERT_EQ(host_create(&host, image.data(), image.size(), reason, sizeof reason), 1) << reason;
  }

  StaticCore* core() const { return host->core; }
  // Runs frames without a callback; the host's result.
  int run(uint32_t frames, HostRunResult* result = nullptr) {
    HostRunResult local;
    return host_run_frames(host, 0, frames, nullptr, nullptr, result ? result : &local);
  }
  // Fills the host's picture with a value no conversion produces.
  void mark_picture() {
    for (uint32_t& pixel : host->framebuffer) pixel = 0x12345678u;
  }
  bool picture_marked() const {
    for (uint32_t pixel : host->framebuffer)
      if (pixel != 0x12345678u) return false;
    return true;
  }
};
