// The program's own seam in a folder without SDL3.dll (a stand-in lies in the current folder):
// no library, the keyboard only.
#include <gtest/gtest.h>

#include <string>

#include "launcher/gamepad.h"
#include "launcher/sdl_api.h"

TEST(NoGamepadLibrary, TheLayerStaysInert) {
  EXPECT_EQ(sdl_api(), nullptr);
  GamepadState pad;
  EXPECT_EQ(gamepad_init(&pad, u"C:\\gamecontrollerdb.txt"), 0);
  uint32_t bindings[kBindingCount];
  gamepad_default_bindings(bindings);
  EXPECT_EQ(gamepad_poll_joypad(&pad, bindings), 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 0u);
  EXPECT_EQ(gamepad_connected(&pad), 0);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"No gamepad connected");
  gamepad_shutdown(&pad);
}
