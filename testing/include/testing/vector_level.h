// Tests of a vector path at one of its instruction-set levels: one parameter per level, named by
// it. Where the processor lacks the level the test is skipped with that name, so that a run says
// which levels it covered. The suites end in AtLevel and are instantiated as Level/...;
// vantorix_test(... LEVELS) runs each of their cases as a CTest test of its own.
#pragma once
#include <gtest/gtest.h>

#include <string>

struct VectorLevel {
  const char* name;  // the level and the path, e.g. "avx2_front_pick"
  int (*cap)(int);   // caps the path at a level (-1 leaves it); returns the level taken
  int level;
};

// The path capped at the parameter's level while the test runs, and put back after it.
class AtVectorLevel : public ::testing::TestWithParam<VectorLevel> {
 protected:
  void SetUp() override {
    had_ = GetParam().cap(-1);
    if (GetParam().cap(GetParam().level) != GetParam().level)
      GTEST_SKIP() << GetParam().name << ": not on this processor";
  }
  void TearDown() override { GetParam().cap(had_); }

 private:
  int had_ = -1;
};

inline std::string vector_level_name(const ::testing::TestParamInfo<VectorLevel>& info) { return info.param.name; }
