// Small hand-assembled sound drivers for the entry search (proof_search.h): the tests and the
// benchmark take their figures from the table of the set of entries they intend.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "proof_search.h"

namespace proof_drivers {

using Entries = std::vector<uint16_t>;

constexpr uint8_t kMovAImm = 0xE8, kIncA = 0xBC, kDecA = 0x9C, kRet = 0x6F, kPushA = 0x2D, kCall = 0x3F,
                  kJmp = 0x5F;

// An audio-RAM image assembled piece by piece.
struct Driver {
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);

  void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) image[at++] = b;
  }
  void words(uint16_t at, const Entries& table) {
    for (uint16_t w : table) {
      put(at, {uint8_t(w), uint8_t(w >> 8)});
      at = uint16_t(at + 2);
    }
  }
  // JMP [!table+X] at `at`.
  void jump_dispatch(uint16_t at, uint16_t table) { put(at, {0x1F, uint8_t(table), uint8_t(table >> 8)}); }
  // MOV A,!table+1+X; PUSH A; MOV A,!table+X; PUSH A; RET: the entry is pushed and returned to.
  void pushed_dispatch(uint16_t at, uint16_t table) {
    const uint16_t high = uint16_t(table + 1);
    put(at, {0xF5, uint8_t(high), uint8_t(high >> 8), kPushA, 0xF5, uint8_t(table), uint8_t(table >> 8), kPushA, kRet});
  }
  // `n` one-byte instructions `op` (or MOV A,#n when op is MOV A,#imm), then RET.
  void handler(uint16_t at, int n, uint8_t op = kIncA) {
    for (int i = 0; i < n; ++i) {
      if (op == kMovAImm) {
        put(at, {kMovAImm, uint8_t(i)});
        at = uint16_t(at + 2);
      } else {
        put(at++, {op});
      }
    }
    put(at, {kRet});
  }
  // The figures of the table of `entries` (all zero when it does not derive).
  ProofFigures figures(const Entries& entries) const {
    auto t = std::make_unique<SmpProofTable>();
    smp_proof_derive(*t, image.data(), entries.data(), entries.size());
    return t->error == kProofOk ? smp_table_figures(*t) : ProofFigures{};
  }
};

// A driver of the shapes below, and the entries whose table it must show: $0800 and the
// handlers. With `stray`, the dispatch table lists one more word after the handlers: a routine
// of its own at $1800 that is no entry, so that the table of every candidate is not the driver's.
struct Shaped {
  Driver driver;
  Entries entries;
};

// $0800 JMP [$0900+X] to `handlers`, then the stray word.
inline void dispatch(Shaped* s, const Entries& handlers, bool stray) {
  s->driver.jump_dispatch(0x0800, 0x0900);
  Entries table = handlers;
  if (stray) {
    table.push_back(0x1300);
    s->driver.put(0x1300, {kMovAImm, 0x55, kIncA, kRet});
  }
  s->driver.words(0x0900, table);
  s->entries = {0x0800};
  s->entries.insert(s->entries.end(), handlers.begin(), handlers.end());
}

// `n` handlers at $0A00 + 8 i, handler i MOV A,#i; INC A (i + 1 times, at most 3); JMP $1000, into
// one tail of ten instructions at $1000: the common end of a sound driver's commands.
inline Shaped shared_tail(int n, bool stray) {
  Shaped s;
  Entries handlers;
  for (int i = 0; i < n; ++i) {
    uint16_t at = uint16_t(0x0A00 + 8 * i);
    handlers.push_back(at);
    s.driver.put(at, {kMovAImm, uint8_t(i)});
    at = uint16_t(at + 2);
    for (int k = 0; k <= i % 3; ++k) s.driver.put(at++, {kIncA});
    s.driver.put(at, {kJmp, 0x00, 0x10});
  }
  s.driver.handler(0x1000, 9);
  dispatch(&s, handlers, stray);
  return s;
}

// `n` handlers at $0A00 + 8 i that call shared subroutines: handler i MOV A,#i; CALL S(i % 6);
// RET. Subroutine S(k) at $1000 + 16 k: INC A (k + 1 times); CALL T(k % 3); RET, and T(m) at
// $1100 + 16 m: DEC A (m + 1 times); CALL $1200; RET, the one leaf at $1200 (four INC A; RET).
inline Shaped nested_subroutines(int n, bool stray) {
  Shaped s;
  Entries handlers;
  for (int i = 0; i < n; ++i) {
    const uint16_t at = uint16_t(0x0A00 + 8 * i), sub = uint16_t(0x1000 + 16 * (i % 6));
    handlers.push_back(at);
    s.driver.put(at, {kMovAImm, uint8_t(i), kCall, uint8_t(sub), uint8_t(sub >> 8), kRet});
  }
  for (int k = 0; k < 6; ++k) {
    uint16_t at = uint16_t(0x1000 + 16 * k);
    const uint16_t inner = uint16_t(0x1100 + 16 * (k % 3));
    for (int j = 0; j <= k; ++j) s.driver.put(at++, {kIncA});
    s.driver.put(at, {kCall, uint8_t(inner), uint8_t(inner >> 8), kRet});
  }
  for (int m = 0; m < 3; ++m) {
    uint16_t at = uint16_t(0x1100 + 16 * m);
    for (int j = 0; j <= m; ++j) s.driver.put(at++, {kDecA});
    s.driver.put(at, {kCall, 0x00, 0x12, kRet});
  }
  s.driver.handler(0x1200, 4);
  dispatch(&s, handlers, stray);
  return s;
}

}  // namespace proof_drivers
