// The instruction-set level of a vector path (the renderer's, the digest's).
#pragma once
#include <atomic>
#include <cstdint>

// An instruction-set level, asked of the processor (`best`) on first use; tests may cap it. A
// dispatch takes the level with take(), which counts it as a run of the path at that level, so
// that a test capped at a level can tell that the level's path ran. Dispatches are made once a
// line or a call, never a pixel or a block.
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
  // The level for a dispatch, counted as one run of its path.
  int take() {
    const int level = get();
    std::atomic<uint64_t>& n = runs_[level];
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);  // no locked add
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
  // The runs of the path at `level` so far.
  uint64_t runs(int level) const {
    return level >= 0 && level < kLevels ? runs_[level].load(std::memory_order_relaxed) : 0;
  }

 private:
  int (*best_)();
  std::atomic<int> level_{-1};  // -1 until the processor is asked
  std::atomic<uint64_t> runs_[kLevels] = {};
};
