// Tests of a vector path at one of its instruction-set levels: one parameter per level, named by
// it. Where the processor lacks the level the test is skipped with that name, so that a run says
// which levels it covered; where it has it, the test fails unless the path at that level ran
// (its run count moved), so that a cap that is ignored cannot pass by comparing a path with
// itself. The suites end in AtLevel and are instantiated as Level/...; vantorix_test(... LEVELS)
// runs each of their cases as a CTest test of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct VectorLevel {
  const char* name;       // the level and the path, e.g. "avx2_front_pick"
  int (*cap)(int);        // caps the path at a level (-1 leaves it); returns the level taken
  int level;
  uint64_t (*runs)(int);  // the runs of the path at a level so far
};

// The path capped at the parameter's level while the test runs, and put back after it.
class AtVectorLevel : public ::testing::TestWithParam<VectorLevel> {
 protected:
  void SetUp() override {
    had_ = GetParam().cap(-1);
    if (GetParam().cap(GetParam().level) != GetParam().level)
      GTEST_SKIP() << GetParam().name << ": not on this processor";
    ASSERT_NE(GetParam().runs, nullptr) << GetParam().name << ": no run count";
    runs_before_ = GetParam().runs(GetParam().level);
  }
  void TearDown() override {
    if (!IsSkipped() && GetParam().runs && GetParam().runs(GetParam().level) == runs_before_)
      ADD_FAILURE() << GetParam().name << ": the path at level " << GetParam().level << " never ran";
    GetParam().cap(had_);
  }

 private:
  int had_ = -1;
  uint64_t runs_before_ = 0;
};

inline std::string vector_level_name(const ::testing::TestParamInfo<VectorLevel>& info) { return info.param.name; }
