/*
 * Owns a core built from the default synthetic cartridge and keeps the creation message.
 */
#include "testing/test_core.h"

#include "testing/synthetic_cartridge.h"

TestCore::TestCore() {
  const auto image = synthetic_cartridge();
  char msg[256] = "";
  static_core_create(&core_, image.data(), image.size(), msg, sizeof msg);
  message_ = msg;
}

TestCore::~TestCore() { static_core_destroy(core_); }
