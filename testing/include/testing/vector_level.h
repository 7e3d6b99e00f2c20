// Tests of a vector path at one of its instruction-set levels: one parameter per level, named by
// it. Where the processor lacks the level the test is skipped with that name, so that a run says
// which levels it covered. Where it has it, each site of the path that dispatches on the level
// counts the runs of each level's code there, in the branch that runs it, and the test fails
// when a site ran code of a level above the cap, or when a site that the test covers (covers())
// never ran its code for the level: the level's own where the site has it, else the highest
// below. A cap that is ignored, or a site that runs one level's code under another's name, cannot
// pass by comparing a path with itself. The suites end in AtLevel and are instantiated as
// Level/...; vantorix_test(... LEVELS) runs each of their cases as a CTest test of its own.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// One site of a path that dispatches on its level.
struct VectorSite {
  const char* name;
  uint32_t levels;  // bit n: the site has code of level n (bit 0: every site has a narrowest form)
};

struct VectorLevel {
  const char* name;       // the level and the path, e.g. "avx2_front_pick"
  int (*cap)(int);        // caps the path at a level (-1 leaves it); returns the level taken
  int level;
  const VectorSite* sites;  // the path's sites, numbered from 0
  int site_count;
  uint64_t (*runs)(int site, int level);  // the runs of the code of a level at a site so far
};

// The path capped at the parameter's level while the test runs, and put back after it.
class AtVectorLevel : public ::testing::TestWithParam<VectorLevel> {
 protected:
  static constexpr int kMaxLevels = 8;

  void SetUp() override {
    const VectorLevel& at = GetParam();
    had_ = at.cap(-1);
    if (at.cap(at.level) != at.level) GTEST_SKIP() << at.name << ": not on this processor";
    ASSERT_TRUE(at.runs != nullptr && at.site_count > 0) << at.name << ": no sites";
    before_.resize(static_cast<size_t>(at.site_count));
    for (int site = 0; site < at.site_count; ++site)
      for (int level = 0; level < kMaxLevels; ++level) before_[site][level] = at.runs(site, level);
  }
  // The test runs the code for the level at these sites.
  void covers(std::initializer_list<int> sites) {
    for (int site : sites) {
      if (site < 0 || site >= GetParam().site_count) ADD_FAILURE() << GetParam().name << ": no site " << site;
      covered_.insert(site);
    }
  }
  void TearDown() override {
    const VectorLevel& at = GetParam();
    if (!IsSkipped() && !before_.empty()) {
      if (covered_.empty()) ADD_FAILURE() << at.name << ": the test covers no site";
      for (int site = 0; site < at.site_count; ++site) {
        const char* name = at.sites[site].name;
        for (int level = at.level + 1; level < kMaxLevels; ++level)
          if (at.runs(site, level) != before_[site][level])
            ADD_FAILURE() << at.name << ": " << name << " ran the code of level " << level << " above the cap";
        if (!covered_.count(site)) continue;
        int own = at.level;
        while (own > 0 && !((at.sites[site].levels >> own) & 1)) --own;
        if (at.runs(site, own) == before_[site][own])
          ADD_FAILURE() << at.name << ": " << name << " never ran its code of level " << own;
      }
    }
    at.cap(had_);
  }

 private:
  int had_ = -1;
  std::vector<std::array<uint64_t, kMaxLevels>> before_;
  std::set<int> covered_;
};

inline std::string vector_level_name(const ::testing::TestParamInfo<VectorLevel>& info) { return info.param.name; }
inline void PrintTo(const VectorLevel& at, std::ostream* out) { *out << at.name; }
