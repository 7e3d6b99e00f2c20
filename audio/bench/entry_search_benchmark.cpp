// Driver A's entry search on the shapes of a real sound driver (tests/proof_search_drivers.h):
// handlers that share a tail or nested subroutines, with a stray word in their dispatch table so
// that the sets are searched, not only the table of every candidate taken. Searches per second;
// each must take well under a second (a goal of 1 search/s in scripts/bench.sh).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "proof_search.h"
#include "proof_search_drivers.h"

namespace {

using namespace proof_drivers;

void run_search(benchmark::State& st, const Shaped& shaped) {
  const ProofFigures want = shaped.driver.figures(shaped.entries);
  const Entries base = {0x0800};
  for (auto _ : st) {
    Entries entries;
    std::string report;
    if (!smp_find_entries(shaped.driver.image.data(), base, kDriverA, want, &entries, &report) ||
        entries != shaped.entries) {
      st.SkipWithError(("the search did not find the handlers: " + report).c_str());
      return;
    }
    benchmark::DoNotOptimize(entries.data());
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_EntrySearchSharedTail40(benchmark::State& st) { run_search(st, shared_tail(40, true)); }
void BM_EntrySearchNestedSubroutines40(benchmark::State& st) { run_search(st, nested_subroutines(40, true)); }
void BM_EntrySearch64Candidates(benchmark::State& st) { run_search(st, shared_tail(63, true)); }

}  // namespace

BENCHMARK(BM_EntrySearchSharedTail40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearchNestedSubroutines40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearch64Candidates)->Unit(benchmark::kMillisecond);
