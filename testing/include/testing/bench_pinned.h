// The check a benchmark makes on its first run: what it produced against the value pinned from
// the runtime's general paths, so that a fast path that changes a pixel or a sample fails it.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// 1 when `got` is `expected`; else the benchmark is marked failed with both.
inline int bench_pinned(benchmark::State& state, const std::string& got, const char* expected) {
  if (got == expected) return 1;
  char text[256];
  std::snprintf(text, sizeof text, "produced \"%s\", pinned \"%s\"", got.c_str(), expected);
  state.SkipWithError(text);
  return 0;
}
