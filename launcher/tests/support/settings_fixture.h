// A test over the in-memory profile double, reset before each case.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "profile_double.h"

class ProfileDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProfileDouble::get().reset();
    profile_refuse_writes(nullptr);
  }
  void TearDown() override {
    ProfileDouble::get().reset();
    profile_refuse_writes(nullptr);
  }
  ProfileDouble& ini() { return ProfileDouble::get(); }
  const char16_t* path() const { return kPath.c_str(); }

  const std::u16string kPath = u"C:\\Vantorix\\settings.ini";
};
