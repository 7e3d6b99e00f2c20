// Every generated case of the test cartridge against the reference stepper, from many random
// register and memory states, with bus refusals injected at each access of the case.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "testing/cartridge_state.h"
#include "testing/reference_stepper.h"

namespace {

struct Random {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  uint32_t below(uint32_t n) { return next() % n; }
  template <size_t N>
  uint16_t pick(const uint16_t (&values)[N]) {
    return below(2) ? uint16_t(next()) : values[below(N)];
  }
};

// A state for the case: its context, PB and PC, registers drawn from edge values and at random,
// work RAM at random, and now and then a proved target where an indirect site reads its pointer.
// A work-RAM case keeps the bytes it compares as the program's copy holds them; a run-time
// operand keeps its random bytes.
void random_state(StaticCore* core, const GeneratedCase& c, Random& r) {
  const ContextKey key = c.key;
  static const uint16_t kAccumulator[] = {0x0000, 0xFFFF, 0x8000, 0x7FFF, 0x00FF, 0x0100, 0x12FF, 0x0001};
  static const uint16_t kIndex[] = {0x0000, 0xFFFF, 0xFFF0, 0x0002, 0x0004, 0x000E, 0x0010, 0x8000, 0xEDDC};
  static const uint16_t kStack[] = {0x01FF, 0x1FFF, 0x0000, 0xFFFF, 0x2001, 0x8001, 0x0101, 0x1000};
  static const uint16_t kDirect[] = {0x0000, 0x0100, 0x0101, 0xFFF0, 0x1F00, 0xFFED, 0x2100};
  static const uint16_t kBank[] = {0x00, 0x7E, 0x7F, 0x80, 0x01, 0x40, 0xFF};
  for (uint32_t i = 0; i < sizeof core->wram; i += 4) {
    const uint32_t v = r.next();
    std::memcpy(core->wram + i, &v, 4);
  }
  const uint32_t ctx = (key >> 25) & 7;
  const bool e = ctx == 7;
  core->e = e ? 1 : 0;
  core->p = uint8_t(r.next() & ~0x30u) | uint8_t((ctx & 2) ? 0x20 : 0) | uint8_t((ctx & 1) ? 0x10 : 0);
  core->pb = uint8_t(key >> 16);
  core->pc = uint16_t(key);
  core->a = r.pick(kAccumulator);
  core->x = r.pick(kIndex);
  core->y = r.pick(kIndex);
  if (ctx & 1) {
    core->x &= 0xFF;
    core->y &= 0xFF;
  }
  core->s = r.pick(kStack);
  if (e) core->s = uint16_t(0x0100 | (core->s & 0xFF));
  core->d = r.pick(kDirect);
  core->db = uint8_t(r.pick(kBank));
  core->instructions = 1000 + r.below(1000);
  if (core->pb == 0x7E) {
    const unsigned kept = c.special == 5 ? 1 : 4;
    for (unsigned i = 0; i < kept; ++i) core->wram[uint16_t(core->pc + i)] = test_cartridge_wram_code(uint16_t(core->pc + i));
  }
  const ReferenceSites& sites = test_cartridge_sites();
  for (size_t i = 0; i < sites.indirect_count; ++i) {
    const ReferenceIndirect& site = sites.indirect[i];
    if (site.key != key || r.below(2)) continue;
    const uint16_t target = site.targets[r.below(uint32_t(site.target_count))];
    const uint16_t pointer = key == 0x0000EC0D ? 0x00AC : uint16_t(0x0008 + core->x);
    if (site.has_domain || pointer >= 0x1FFF) continue;  // table sites read the cartridge
    core->wram[pointer] = uint8_t(target);
    core->wram[pointer + 1] = uint8_t(target >> 8);
  }
}

std::string registers(const StaticCore* c) {
  char text[320];
  std::snprintf(text, sizeof text,
                "A=%04X X=%04X Y=%04X S=%04X D=%04X PC=%02X:%04X P=%02X E=%u DB=%02X count=%llu failed=%u \"%s\"", c->a,
                c->x, c->y, c->s, c->d, c->pb, c->pc, c->p, c->e, c->db, (unsigned long long)c->instructions,
                c->failed, c->failure.reason);
  return text;
}

struct Runner {
  std::unique_ptr<StaticCore> base = test_cartridge_core();
  std::unique_ptr<StaticCore> generated = test_cartridge_core();
  std::unique_ptr<StaticCore> reference = test_cartridge_core();
  EventTrace trace;
  std::vector<TraceEvent> generated_events;
  int completed = 0;   // generated runs that returned 1
  int accesses = 0;    // bus accesses of the last generated run

  // Runs the case and the reference from the base state; empty when result, record and the
  // ordered trace agree, else the first difference.
  std::string differ(const GeneratedCase& c, const ReferenceSites& sites, int refuse_at) {
    std::memcpy(generated.get(), base.get(), sizeof(StaticCore));
    std::memcpy(reference.get(), base.get(), sizeof(StaticCore));
    trace.refuse_at = refuse_at;
    trace.clear();
    trace.install(generated.get());
    const int g = c.step(generated.get());
    generated_events = trace.events;
    accesses = trace.bus_accesses;
    completed += g;
    trace.clear();
    trace.install(reference.get());
    const int r = reference_step(reference.get(), &sites);
    if (g != r) return "result " + std::to_string(g) + ", reference " + std::to_string(r);
    for (size_t i = 0; i < std::max(generated_events.size(), trace.events.size()); ++i) {
      if (i >= generated_events.size()) return "reference has more events: " + describe(trace.events[i]);
      if (i >= trace.events.size()) return "generated has more events: " + describe(generated_events[i]);
      if (!(generated_events[i] == trace.events[i]))
        return "event " + std::to_string(i) + " generated " + describe(generated_events[i]) + ", reference " +
               describe(trace.events[i]);
    }
    if (std::memcmp(generated.get(), reference.get(), sizeof(StaticCore)) != 0) {
      const uint8_t* a = reinterpret_cast<const uint8_t*>(generated.get());
      const uint8_t* b = reinterpret_cast<const uint8_t*>(reference.get());
      size_t at = 0;
      while (a[at] == b[at]) ++at;
      char where[32];
      std::snprintf(where, sizeof where, "0x%zX", at);
      return std::string("records differ from offset ") + where + "\n  generated " + registers(generated.get()) +
             "\n  reference " + registers(reference.get());
    }
    return "";
  }
};

std::vector<std::string> step_functions() {
  std::set<std::string> names;
  for (const GeneratedCase& c : kGeneratedCases)
    if (c.step && c.special != 1) names.insert(c.function);
  return {names.begin(), names.end()};
}

class Differential : public ::testing::TestWithParam<std::string> {};

TEST_P(Differential, EveryCaseMatchesTheReference) {
  ASSERT_EQ(test_cartridge_image().size(), 524288u);
  Runner run;
  int cases = 0, runs = 0;
  for (const GeneratedCase& c : kGeneratedCases) {
    if (c.special == 1 || GetParam() != c.function) continue;
    ++cases;
    Random r{c.key * 2654435761u | 1};
    for (int trial = 0; trial < 24; ++trial) {
      random_state(run.base.get(), c, r);
      ++runs;
      std::string diff = run.differ(c, test_cartridge_sites(), 0);
      ASSERT_EQ(diff, "") << "key " << std::hex << c.key << " trial " << std::dec << trial;
      if (trial >= 4) continue;
      const int accesses = run.accesses;
      for (int k = 1; k <= accesses; ++k) {
        diff = run.differ(c, test_cartridge_sites(), k);
        ASSERT_EQ(diff, "") << "key " << std::hex << c.key << " trial " << std::dec << trial << ", access " << k
                            << " refused";
      }
    }
  }
  EXPECT_GT(cases, 0);
  // The states must reach the completing path of most cases, not only their failures.
  EXPECT_GT(run.completed, runs / 4);
}

INSTANTIATE_TEST_SUITE_P(TestCartridge, Differential, ::testing::ValuesIn(step_functions()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The checker sees a wrong rule: a reference that does not know the high-first store writes the
// same bytes in the other order.
TEST(DifferentialChecker, SeesTheOrderOfTwoWrites) {
  Runner run;
  const GeneratedCase* store = nullptr;
  for (const GeneratedCase& c : kGeneratedCases)
    if (c.key == 0x0000EC05u) store = &c;  // STA $2123, high byte first
  ASSERT_NE(store, nullptr);
  Random r{7};
  random_state(run.base.get(), *store, r);
  run.base->db = 0x7E;  // into work RAM, where both writes succeed
  ReferenceSites unaware = test_cartridge_sites();
  unaware.high_first_count = 0;
  EXPECT_EQ(run.differ(*store, test_cartridge_sites(), 0), "");
  EXPECT_NE(run.differ(*store, unaware, 0).find("event 0 generated type 5 value 7E2124"), std::string::npos);
}

}  // namespace
