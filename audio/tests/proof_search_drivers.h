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
// handlers. Their dispatch table lists `unproved` more words after the handlers: routines of
// their own at $1300 + 8 j that are no entries (routine j MOV A,#$55 + j; INC A, j % 3 + 1
// times; RET), so that the table of every candidate is not the driver's.
struct Shaped {
  Driver driver;
  Entries entries;
};

// The words of the dispatch table: `handlers`, then the unproved routines, assembled.
inline Entries listed(Shaped* s, const Entries& handlers, int unproved) {
  Entries table = handlers;
  for (int j = 0; j < unproved; ++j) {
    uint16_t at = uint16_t(0x1300 + 8 * j);
    table.push_back(at);
    s->driver.put(at, {kMovAImm, uint8_t(0x55 + j)});
    at = uint16_t(at + 2);
    for (int k = 0; k <= j % 3; ++k) s->driver.put(at++, {kIncA});
    s->driver.put(at, {kRet});
  }
  s->entries = {0x0800};
  s->entries.insert(s->entries.end(), handlers.begin(), handlers.end());
  return table;
}

// $0800 JMP [$0900+X] to the handlers and the unproved routines.
inline void dispatch(Shaped* s, const Entries& handlers, int unproved) {
  s->driver.jump_dispatch(0x0800, 0x0900);
  s->driver.words(0x0900, listed(s, handlers, unproved));
}

// `n` handlers at $0A00 + 8 i (returned), handler i MOV A,#i; INC A (i % 3 + 1 times); JMP $1000,
// into one tail of ten instructions at $1000: the common end of a sound driver's commands.
inline Entries tail_handlers(Driver* d, int n) {
  Entries handlers;
  for (int i = 0; i < n; ++i) {
    uint16_t at = uint16_t(0x0A00 + 8 * i);
    handlers.push_back(at);
    d->put(at, {kMovAImm, uint8_t(i)});
    at = uint16_t(at + 2);
    for (int k = 0; k <= i % 3; ++k) d->put(at++, {kIncA});
    d->put(at, {kJmp, 0x00, 0x10});
  }
  d->handler(0x1000, 9);
  return handlers;
}

// The handlers of tail_handlers, dispatched through the table at $0900.
inline Shaped shared_tail(int n, int unproved) {
  Shaped s;
  dispatch(&s, tail_handlers(&s.driver, n), unproved);
  return s;
}

// `n` handlers at $0A00 + 8 i that call shared subroutines: handler i MOV A,#i; CALL S(i % 6);
// RET. Subroutine S(k) at $1000 + 16 k: INC A (k + 1 times); CALL T(k % 3); RET, and T(m) at
// $1100 + 16 m: DEC A (m + 1 times); CALL $1200; RET, the one leaf at $1200 (four INC A; RET).
inline Shaped nested_subroutines(int n, int unproved) {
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
  dispatch(&s, handlers, unproved);
  return s;
}

// The handlers of shared_tail as commands $E0 + i, their table at $0C00 read through the
// command base: $0800 ASL A; MOV X,A, then JMP [!$0C00-$1C0+X] or, `pushed`, the pushed entry
// of MOV A,!$0C01-$1C0+X and MOV A,!$0C00-$1C0+X. The operand $0A40 lies in the handlers' code.
inline Shaped through_base(int n, int unproved, bool pushed) {
  Shaped s;
  const Entries handlers = tail_handlers(&s.driver, n);
  s.driver.put(0x0800, {0x1C, 0x5D});  // ASL A; MOV X,A
  if (pushed)
    s.driver.pushed_dispatch(0x0802, 0x0C00 - 0x1C0);
  else
    s.driver.jump_dispatch(0x0802, 0x0C00 - 0x1C0);
  s.driver.words(0x0C00, listed(&s, handlers, unproved));
  return s;
}

}  // namespace proof_drivers
