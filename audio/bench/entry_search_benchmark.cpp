// Driver A's entry search on the shapes of a real sound driver (tests/proof_search_drivers.h):
// handlers that share a tail or nested subroutines, with unproved routines in their dispatch
// table so that the sets are searched, not only the table of every candidate taken, and a table
// read through a command base. Searches per second; each must take well under a second (a goal
// of 1 search/s in scripts/bench.sh).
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

void BM_EntrySearchSharedTail40(benchmark::State& st) { run_search(st, shared_tail(40, 1)); }
void BM_EntrySearchNestedSubroutines40(benchmark::State& st) { run_search(st, nested_subroutines(40, 1)); }
void BM_EntrySearch64Candidates(benchmark::State& st) { run_search(st, shared_tail(63, 1)); }
// 40 handlers sharing a tail and st.range(0) unproved routines in their table.
void BM_EntrySearchSharedTail40Unproved(benchmark::State& st) {
  run_search(st, shared_tail(40, static_cast<int>(st.range(0))));
}
void BM_EntrySearchNestedSubroutines40Unproved8(benchmark::State& st) { run_search(st, nested_subroutines(40, 8)); }
// 40 handlers sharing a tail and 4 unproved routines, their table read $1C0 past the jump's operand.
void BM_EntrySearchThroughCommandBase(benchmark::State& st) { run_search(st, through_base(40, 4, false)); }

}  // namespace

BENCHMARK(BM_EntrySearchSharedTail40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearchNestedSubroutines40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearch64Candidates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearchSharedTail40Unproved)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearchNestedSubroutines40Unproved8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntrySearchThroughCommandBase)->Unit(benchmark::kMillisecond);
