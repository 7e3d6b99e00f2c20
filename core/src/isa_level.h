// The instruction-set level of a vector path (the renderer's, the digest's) and the sites that
// dispatch on it.
#pragma once
#include <atomic>
#include <cstdint>

// An instruction-set level, asked of the processor (`best`) on first use; tests may cap it.
class IsaLevel {
 public:
  static constexpr int kLevels = 3;
  explicit constexpr IsaLevel(int (*best)()) : best_(best) {}
  int get() {
    int level = level_.load(std::memory_order_relaxed);
    if (level < 0) {
      level = best_();
      level_.store(level, std::memory_order_relaxed);
    }
    return level;
  }
  // Caps the level at `level` (at most what the processor has); -1 leaves it. The level taken.
  int cap(int level) {
    if (level >= 0) {
      const int best = best_();
      level_.store(level < best ? level : best, std::memory_order_relaxed);
    }
    return get();
  }

 private:
  int (*best_)();
  std::atomic<int> level_{-1};  // -1 until the processor is asked
};

// One site that dispatches on a level: the runs of each level's code there. The branch that
// runs a level's code counts it with ran(level) beside the call, so that a test capped at a
// level can tell which code ran at each site. Sites dispatch once a line or a call, never a
// pixel or a block.
class IsaSite {
 public:
  void ran(int level) {
    std::atomic<uint64_t>& n = runs_[level];
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);  // no locked add
  }
  // The runs of the site's code at `level` so far.
  uint64_t runs(int level) const {
    return level >= 0 && level < IsaLevel::kLevels ? runs_[level].load(std::memory_order_relaxed) : 0;
  }

 private:
  std::atomic<uint64_t> runs_[IsaLevel::kLevels] = {};
};
