// The first-epoch NMI handler 0F:8002-0F:806B and its palette DMA block 0F:A21A-0F:A23D,
// one case per instruction. Each case checks its context (E0, X0, M of the row, and DB $0F and
// D $0000 where the row says so), performs the instruction and moves PC.

#include "core/bus.h"
#include "core/cpu.h"
#include "core/failure.h"
#include "core/interrupt.h"

namespace {

constexpr uint8_t kHandlerBank = 0x0F;
constexpr uint8_t kHandlerDb = 0x0F;

// What a row checks besides E, M and X.
constexpr uint32_t kCheckNone = 0;
// Bit 1 asks for the D check and bit 0 for the DB check, so 3 asks for both.
constexpr uint32_t kCheckD = 2;
constexpr uint32_t kCheckDbD = 3;

// "BB:PPPP" of PB and PC, which every case's check takes (too often for a formatted print).
void pc_label(const StaticCore* core, char out[8]) {
  static const char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[core->pb >> 4];
  out[1] = kDigits[core->pb & 15];
  out[2] = ':';
  // Takes the four hex digits of PC from the top, with shifts of 12, 8, 4 and 0, into places 3 to
  // 6.
  for (int i = 0; i < 4; ++i) out[3 + i] = kDigits[(core->pc >> (12 - 4 * i)) & 15];
  out[7] = 0;
}

// E and X must be 0 in each row, while M varies. The expected DB and D are passed every time, and
// the mask decides whether they count.
int check(StaticCore* core, uint32_t m, uint32_t mask) {
  char label[8];
  pc_label(core, label);
  return cpu_context_assert_masked(core, 0, m, 0, kHandlerDb, 0x0000, mask, label);
}

// Callers put this after && or after an early return, so a failed bus or stack access leaves PC on
// the same instruction and the count unchanged.
int done(StaticCore* core, uint16_t next) {
  core->pc = next;
  ++core->instructions;
  return 1;
}

// The cast wraps the sum at 16 bits, which keeps direct-page addresses in bank 0.
uint32_t dp(const StaticCore* core, uint8_t offset) { return uint16_t(core->d + offset); }
// With DB at 0F, address 420B becomes 0F420B.
uint32_t absolute(const StaticCore* core, uint16_t address) { return uint32_t(core->db) << 16 | address; }

// A and the flags change only once the read has succeeded; the other load helpers keep the same
// rule.
int load_a16(StaticCore* core, uint32_t address) {
  uint16_t value;
  if (!bus_read16(core, address, &value)) return 0;
  cpu_set_a16(core, value);
  cpu_set_nz16(core, value);
  return 1;
}
int load_a8(StaticCore* core, uint32_t address) {
  uint8_t value;
  if (!bus_read8(core, address, &value)) return 0;
  cpu_set_a8(core, value);
  cpu_set_nz8(core, value);
  return 1;
}
int load_x16(StaticCore* core, uint32_t address) {
  uint16_t value;
  if (!bus_read16(core, address, &value)) return 0;
  cpu_store16(core, &core->x, value);
  cpu_set_nz16(core, value);
  return 1;
}
void imm_a16(StaticCore* core, uint16_t value) {
  cpu_set_a16(core, value);
  cpu_set_nz16(core, value);
}
void imm_a8(StaticCore* core, uint8_t value) {
  cpu_set_a8(core, value);
  cpu_set_nz8(core, value);
}
// A = op(A, word at address), N and Z set.
template <typename Op>
int logic16(StaticCore* core, uint32_t address, Op op) {
  uint16_t value;
  if (!bus_read16(core, address, &value)) return 0;
  imm_a16(core, op(core->a, value));
  return 1;
}
// Serves PLD, PLY, PLX and PLA, which all set N and Z from the pulled word.
int pull16_into(StaticCore* core, uint16_t* field) {
  uint16_t value;
  if (!cpu_pull16(core, &value)) return 0;
  cpu_store16(core, field, value);
  cpu_set_nz16(core, value);
  return 1;
}
int plb(StaticCore* core) {
  uint8_t value;
  if (!cpu_pull8(core, &value)) return 0;
  core->db = value;
  cpu_set_nz8(core, value);
  return 1;
}
void set_p(StaticCore* core, uint8_t p) {
  core->p = p;
  // On the 65816, setting X clears the high bytes of both index registers. The rows here run with
  // X clear, so this matters when RTI restores a P that has X set.
  if (p & kFlagX) {
    core->x &= 0x00FF;
    core->y &= 0x00FF;
  }
}
int rti(StaticCore* core) {
  uint8_t p, low, high, bank;
  // All four bytes are pulled before P, PB or PC changes, so a failed pull leaves those three as
  // they were.
  if (!cpu_pull8(core, &p) || !cpu_pull8(core, &low) || !cpu_pull8(core, &high) || !cpu_pull8(core, &bank)) return 0;
  set_p(core, p);
  // The return can go to another bank, which is why this does not end in done(), where only PC is
  // set.
  core->pb = bank;
  core->pc = uint16_t(low | high << 8);
  ++core->instructions;
  return 1;
}

auto ora = [](uint16_t a, uint16_t v) { return uint16_t(a | v); };
auto land = [](uint16_t a, uint16_t v) { return uint16_t(a & v); };
}  // namespace

int first_nmi_shard(StaticCore* core) {
  if (!core) return 0;
  // The switch looks at PC alone, so the bank has to be checked first.
  if (core->pb != kHandlerBank) return core_fail(core, "Unknown Version 16 first-NMI semantic context.", nullptr);
  const uint16_t pc = core->pc;
// The address is written as bare hex digits, and 0x is pasted on. The context check comes before
// the row's own statements, so a mismatch returns with the instruction not performed.
#define CASE(address, m, mask) \
  case 0x##address:            \
    if (!check(core, m, mask)) return 0;
  switch (pc) {
    // Rows 8002 to 8006 save A, X, Y, D and DB, nine bytes in all. Rows 8066 to 806A pull them in
    // the reverse order, so a change to one side needs the same change on the other.
    CASE(8002, 0, kCheckNone) return cpu_push16(core, core->a) && done(core, 0x8003);
    CASE(8003, 0, kCheckNone) return cpu_push16(core, core->x) && done(core, 0x8004);
    CASE(8004, 0, kCheckNone) return cpu_push16(core, core->y) && done(core, 0x8005);
    CASE(8005, 0, kCheckNone) return cpu_push16(core, core->d) && done(core, 0x8006);
    CASE(8006, 0, kCheckNone) return cpu_push8(core, core->db) && done(core, 0x8007);
    CASE(8007, 0, kCheckNone) imm_a16(core, 0x0000); return done(core, 0x800A);
    // D becomes 0 here, so the rows from 800B on can check it.
    CASE(800A, 0, kCheckNone) cpu_store16(core, &core->d, core->a); cpu_set_nz16(core, core->a); return done(core, 0x800B);
    // Pushing PB and pulling it into DB makes DB 0F, which the rows from 800D on check.
    CASE(800B, 0, kCheckD) return cpu_push8(core, core->pb) && done(core, 0x800C);
    CASE(800C, 0, kCheckD) return plb(core) && done(core, 0x800D);
    CASE(800D, 0, kCheckDbD) return load_a16(core, dp(core, 0x90)) && done(core, 0x800F);
    CASE(800F, 0, kCheckDbD) cpu_cmp16(core, core->a, 0x004C); return done(core, 0x8012);
    // Z is set when the word at $90 was 004C. Only then do the palette DMA rows 8014 to 801C run;
    // otherwise PC skips to 801F.
    CASE(8012, 0, kCheckDbD) return done(core, cpu_flag_test(core, kFlagZ) ? 0x8014 : 0x801F);
    // Clears the request, so the next NMI does not repeat the transfer unless the word is set
    // again.
    CASE(8014, 0, kCheckDbD) return bus_write16(core, dp(core, 0x90), 0) && done(core, 0x8016);
    // JSR pushes the address of its own last byte, 8018. The return at A23D adds 1 and lands on
    // 8019.
    CASE(8016, 0, kCheckDbD) return cpu_push16(core, 0x8018) && done(core, 0xA21A);
    CASE(8019, 0, kCheckDbD) imm_a16(core, 0x0002); return done(core, 0x801C);
    // The 2 stored here is read back at 8021 and written to $420B at 8026, where bit 1 starts DMA
    // channel 1, the one the A21A block has set up.
    CASE(801C, 0, kCheckDbD) return bus_write16(core, absolute(core, 0x0424), core->a) && done(core, 0x801F);
    CASE(801F, 0, kCheckDbD) set_p(core, core->p | kFlagM); return done(core, 0x8021);
    CASE(8021, 1, kCheckDbD) return load_a8(core, absolute(core, 0x0424)) && done(core, 0x8024);
    CASE(8024, 1, kCheckDbD) return done(core, cpu_flag_test(core, kFlagZ) ? 0x802E : 0x8026);
    CASE(8026, 1, kCheckDbD) return bus_write8(core, absolute(core, 0x420B), uint8_t(cpu_a_low(core))) && done(core, 0x8029);
    CASE(8029, 1, kCheckDbD) imm_a8(core, 0x00); return done(core, 0x802B);
    // Zeroes the stored channel mask after use, so the transfer runs once per request.
    CASE(802B, 1, kCheckDbD) return bus_write8(core, absolute(core, 0x0424), uint8_t(cpu_a_low(core))) && done(core, 0x802E);
    CASE(802E, 1, kCheckDbD) return load_a8(core, dp(core, 0x42)) && done(core, 0x8030);
    CASE(8030, 1, kCheckDbD) return bus_write8(core, absolute(core, 0x2100), uint8_t(cpu_a_low(core))) && done(core, 0x8033);
    // Read for its effect on the hardware, where reading $4210 acknowledges the NMI. The value in
    // A is replaced at 8038 without being used.
    CASE(8033, 1, kCheckDbD) return load_a8(core, absolute(core, 0x4210)) && done(core, 0x8036);
    CASE(8036, 1, kCheckDbD) {
      uint8_t value;
      if (!bus_read8(core, dp(core, 0x08), &value)) return 0;
      // An 8-bit count that wraps from FF to 00, which sets Z.
      value = uint8_t(value + 1);
      if (!bus_write8(core, dp(core, 0x08), value)) return 0;
      cpu_set_nz8(core, value);
      return done(core, 0x8038);
    }
    CASE(8038, 1, kCheckDbD) return load_a8(core, absolute(core, 0x4212)) && done(core, 0x803B);
    CASE(803B, 1, kCheckDbD) imm_a8(core, uint8_t(cpu_a_low(core) & 0x01)); return done(core, 0x803D);
    // Loops while bit 0 of $4212, the automatic joypad read, is set: 81 gives 01 and goes back to
    // 8038, 80 gives 00 and goes on. The joypad words are read only after this, and each pass
    // counts against the instruction limit in first_epoch.
    CASE(803D, 1, kCheckDbD) return done(core, cpu_flag_test(core, kFlagZ) ? 0x803F : 0x8038);
    CASE(803F, 1, kCheckDbD) set_p(core, core->p & ~kFlagM); return done(core, 0x8041);
    CASE(8041, 0, kCheckDbD) {
      uint16_t value;
      if (!bus_read16(core, absolute(core, 0x1FFC), &value)) return 0;
      value = uint16_t(value + 1);
      // The 65816 writes the high byte first when it stores the result of a 16-bit
      // read-modify-write.
      if (!bus_write16_high_first(core, absolute(core, 0x1FFC), value)) return 0;
      cpu_set_nz16(core, value);
      return done(core, 0x8044);
    }
    CASE(8044, 0, kCheckDbD) return load_x16(core, absolute(core, 0x4218)) && done(core, 0x8047);
    CASE(8047, 0, kCheckDbD) return load_a16(core, dp(core, 0x0A)) && done(core, 0x8049);
    // A already holds the previous joypad word, so $0A can take the new one from X; the AND at
    // 8050 needs the new word there.
    CASE(8049, 0, kCheckDbD) return bus_write16(core, dp(core, 0x0A), core->x) && done(core, 0x804B);
    CASE(804B, 0, kCheckDbD) imm_a16(core, uint16_t(core->a ^ 0xFFFF)); return done(core, 0x804E);
    CASE(804E, 0, kCheckDbD) return logic16(core, dp(core, 0x0E), ora) && done(core, 0x8050);
    // The result is (~old | pending) & new: newly pressed buttons, plus pending ones that are
    // still held. Old 0010, new 0030 and pending 0000 give FFEF & 0030 = 0020.
    CASE(8050, 0, kCheckDbD) return logic16(core, dp(core, 0x0A), land) && done(core, 0x8052);
    CASE(8052, 0, kCheckDbD) return bus_write16(core, dp(core, 0x0E), core->a) && done(core, 0x8054);
    // The same steps for the second joypad, with $0C as its last word and $10 as its pending
    // presses.
    CASE(8054, 0, kCheckDbD) return load_x16(core, absolute(core, 0x421A)) && done(core, 0x8057);
    CASE(8057, 0, kCheckDbD) return load_a16(core, dp(core, 0x0C)) && done(core, 0x8059);
    CASE(8059, 0, kCheckDbD) return bus_write16(core, dp(core, 0x0C), core->x) && done(core, 0x805B);
    CASE(805B, 0, kCheckDbD) imm_a16(core, uint16_t(core->a ^ 0xFFFF)); return done(core, 0x805E);
    CASE(805E, 0, kCheckDbD) return logic16(core, dp(core, 0x10), ora) && done(core, 0x8060);
    CASE(8060, 0, kCheckDbD) return logic16(core, dp(core, 0x0C), land) && done(core, 0x8062);
    CASE(8062, 0, kCheckDbD) return bus_write16(core, dp(core, 0x10), core->a) && done(core, 0x8064);
    CASE(8064, 0, kCheckDbD) set_p(core, core->p & ~(kFlagM | kFlagX)); return done(core, 0x8066);
    CASE(8066, 0, kCheckDbD) return plb(core) && done(core, 0x8067);
    // DB has its interrupted value again, so only D can still be checked; after this pull neither
    // can.
    CASE(8067, 0, kCheckD) return pull16_into(core, &core->d) && done(core, 0x8068);
    CASE(8068, 0, kCheckNone) return pull16_into(core, &core->y) && done(core, 0x8069);
    CASE(8069, 0, kCheckNone) return pull16_into(core, &core->x) && done(core, 0x806A);
    CASE(806A, 0, kCheckNone) return pull16_into(core, &core->a) && done(core, 0x806B);
    CASE(806B, 0, kCheckNone) return rti(core);
    default: return core_fail(core, "Unknown Version 16 first-NMI semantic context.", nullptr);
  }
#undef CASE
}

int nmi_dma_shard(StaticCore* core) {
  if (!core) return 0;
  if (core->pb != kHandlerBank) return core_fail(core, "Unknown Version 18 optional NMI DMA semantic context.", nullptr);
#define CASE(address, m)   \
  case 0x##address:        \
    if (!check(core, m, kCheckDbD)) return 0;
  switch (core->pc) {
    CASE(A21A, 0) set_p(core, core->p | kFlagM); return done(core, 0xA21C);
    CASE(A21C, 1) imm_a8(core, 0x00); return done(core, 0xA21E);
    // Writing 0 to $420B starts no channel.
    CASE(A21E, 1) return bus_write8(core, absolute(core, 0x420B), uint8_t(cpu_a_low(core))) && done(core, 0xA221);
    // Sets the palette address to 0, so the transfer begins at the first colour.
    CASE(A221, 1) return bus_write8(core, absolute(core, 0x2121), uint8_t(cpu_a_low(core))) && done(core, 0xA224);
    CASE(A224, 1) imm_a8(core, 0x00); return done(core, 0xA226);
    CASE(A226, 1) return bus_write8(core, absolute(core, 0x4314), uint8_t(cpu_a_low(core))) && done(core, 0xA229);
    CASE(A229, 1) set_p(core, core->p & ~kFlagM); return done(core, 0xA22B);
    CASE(A22B, 0) imm_a16(core, 0x046C); return done(core, 0xA22E);
    // With the bank byte 0 written at A226, the source is 00:046C.
    CASE(A22E, 0) return bus_write16(core, absolute(core, 0x4312), core->a) && done(core, 0xA231);
    CASE(A231, 0) imm_a16(core, 0x0200); return done(core, 0xA234);
    // 0200 is 512 bytes, which is 256 colours of two bytes.
    CASE(A234, 0) return bus_write16(core, absolute(core, 0x4315), core->a) && done(core, 0xA237);
    CASE(A237, 0) imm_a16(core, 0x2202); return done(core, 0xA23A);
    // The 16-bit write fills two registers: 02 goes to $4310, the mode that writes one port twice,
    // and 22 goes to $4311, which makes the target $2122.
    CASE(A23A, 0) return bus_write16(core, absolute(core, 0x4310), core->a) && done(core, 0xA23D);
    CASE(A23D, 0) {
      uint16_t address;
      // RTS continues one byte after the pulled address: 8018 becomes 8019.
      if (!cpu_pull16(core, &address)) return 0;
      return done(core, uint16_t(address + 1));
    }
    default: return core_fail(core, "Unknown Version 18 optional NMI DMA semantic context.", nullptr);
  }
#undef CASE
}
