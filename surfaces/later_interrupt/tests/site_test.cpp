// The special sites of the later-interrupt surface on the site cartridge: the port rule at
// 00:B959, the three stores written high byte first, the three proved indirect transfers, whole
// interrupts through the interrupt service, keys without a case and the cycle exceptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/interrupt.h"
#include "core/step.h"
#include "core/surfaces.h"
#include "edition/edition_state.h"

namespace {

// These texts are compared with the failure record's reason character for character, so they have
// to change together with the manifest's fail texts.
constexpr char kDefault[] = "Unknown Version 22 later interrupt fixed context.";
constexpr char kAuxiliary[] = "Version 22 $0008 auxiliary IRQ indirect JSR target is outside its ROM-proved finite set.";
constexpr char kRaster[] = "Version 22 $000A raster IRQ indirect JSR target is outside its ROM-proved finite set.";
constexpr char kJump[] = "Version 22 $00AC indirect JMP target is outside the ROM-proved finite set.";
// The stack lies in the low 8 KiB of bank 00, which mirrors WRAM, so a pushed byte can be read
// back at core()->wram under the same address.
constexpr uint16_t kStack = 0x1FF0;

// The order matters: kCtxNames is indexed by these values to name the test instances.
enum Ctx { M0X0, M0X1, M1X0, M1X1, E };
const char* const kCtxNames[] = {"M0X0", "M0X1", "M1X0", "M1X1", "E"};

// The defaulted equality lets whole event lists be compared, so a test checks type, address,
// value, order and number of accesses at once.
struct BusEvent {
  uint8_t type;
  uint32_t address;
  uint8_t value;
  bool operator==(const BusEvent&) const = default;
};
constexpr uint8_t R = kEventBusRead, W = kEventBusWrite;

// Reads the cartridge once per process. A file that cannot be opened gives an empty vector, which
// the size check in SetUp reports.
const std::vector<uint8_t>& site_image() {
  static const std::vector<uint8_t> image = [] {
    std::ifstream in(LATER_INTERRUPT_SITES_IMAGE, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}

// Runs single steps on a zeroed core and records each bus read and write through the event hook. A
// test places the CPU with at(), then sets registers and memory, steps, and compares take_events()
// with the accesses it expects. The same hook can refuse a chosen access.
class LaterInterruptTest : public ::testing::Test {
 protected:
  // Some tests call this again inside a loop to get a clean core. It resets the record only:
  // events_, accesses_ and stop_at_ run on, so such a loop has to empty the log itself.
  void SetUp() override {
    ASSERT_EQ(site_image().size(), 524288u);
    std::memset(core(), 0, sizeof(StaticCore));
    // The image is shared by the tests of a process, so a write through this pointer would carry
    // over into later tests. It must be set after the memset, which also clears the rom pointer
    // and the hook.
    core()->rom = const_cast<uint8_t*>(site_image().data());
    core_set_event_hook(core(), &LaterInterruptTest::hook, this, kEventMaskBus);
  }

  StaticCore* core() { return core_.get(); }

  // 00:pc under a context, S at $1FF0, DB and D 0; the index high bytes cleared under X = 1.
  void at(uint16_t pc, Ctx ctx) {
    core()->e = ctx == E;
    core()->pb = 0x00;
    core()->pc = pc;
    core()->s = kStack;
    // Emulation mode counts as 8 bits wide for both the accumulator and the index registers, as on
    // the 65816.
    const bool m8 = ctx == M1X0 || ctx == M1X1 || ctx == E, x8 = ctx == M0X1 || ctx == M1X1 || ctx == E;
    // The other flags of P are kept, so a test that needs C, N or V sets them after this call.
    core()->p = uint8_t((core()->p & ~(kFlagM | kFlagX)) | (m8 ? kFlagM : 0) | (x8 ? kFlagX : 0));
    // With X = 1 the 65816 holds the index high bytes at zero. A test that sets x or y after at()
    // must keep to that itself.
    if (x8) {
      core()->x &= 0xFF;
      core()->y &= 0xFF;
    }
  }

  // Edition state is addressed as a byte offset from the start of the core record, such as
  // kTimeTrialActive.
  uint8_t& edition(size_t offset) { return reinterpret_cast<uint8_t*>(core())[offset]; }
  void set_wram16(uint32_t address, uint16_t v) {
    core()->wram[address] = uint8_t(v);
    core()->wram[address + 1] = uint8_t(v >> 8);
  }
  // The swap leaves the log empty, so the next call returns only the accesses made since this one.
  std::vector<BusEvent> take_events() {
    std::vector<BusEvent> e;
    e.swap(events_);
    return e;
  }
  // The n-th bus access from now (1-based) asks the core to stop, which fails that access.
  void stop_at_access(size_t n) { stop_at_ = accesses_ + n; }

  void expect_failure(const char* reason, const char* location) {
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    EXPECT_STREQ(f.reason, reason);
    EXPECT_STREQ(f.location, location);
  }

  // The core calls back through a plain function pointer, so the fixture comes in as user, the
  // pointer given in SetUp.
  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<LaterInterruptTest*>(user);
    if (event->type != kEventBusRead && event->type != kEventBusWrite) return 0;
    // The access is logged before the stop is decided, so a refused access appears in the log too.
    self->events_.push_back({uint8_t(event->type), event->value, event->data});
    // A nonzero result refuses the access. With 5 accesses behind it, stop_at_access(2) sets
    // stop_at_ to 7, and the second access from there is refused.
    return ++self->accesses_ == self->stop_at_ ? 1 : 0;
  }

  std::unique_ptr<StaticCore> core_ = std::make_unique<StaticCore>();
  std::vector<BusEvent> events_;
  size_t accesses_ = 0;
  // 0 means no stop, because the counter is incremented before the comparison and is at least 1 by
  // then.
  size_t stop_at_ = 0;
};

// 00:B959 M1X1 STA $2141: in a time trial, or with 7E:1F04 and 7E:1F05 both zero, a command from
// 13 to 22 is sent as 0 and A's low byte becomes 0.
struct PortRow {
  const char* name;
  uint16_t a;
  uint8_t time_trial, players_lo, players_hi;
  uint8_t sent;
};

// The rows stand on both sides of each limit: 0x0C (12) and 0x17 (23) pass unchanged, while 0x0D
// (13) and 0x16 (22) become 0. One nonzero player byte is enough to let 0x12 through, unless the
// time trial is active.
const PortRow kPortRows[] = {
    {"OnePlayerCommand18", 0x3412, 0, 0, 0, 0x00},      {"OnePlayerCommand12", 0x340C, 0, 0, 0, 0x0C},
    {"OnePlayerCommand23", 0x3417, 0, 0, 0, 0x17},      {"OnePlayerCommand13", 0x340D, 0, 0, 0, 0x00},
    {"OnePlayerCommand22", 0x3416, 0, 0, 0, 0x00},      {"SecondPlayerByteSet", 0x3412, 0, 0, 1, 0x12},
    {"FirstPlayerByteSet", 0x3412, 0, 1, 0, 0x12},      {"TimeTrialWithTwoPlayers", 0x3412, 1, 1, 1, 0x00},
    {"TimeTrialCommand23", 0x3417, 1, 1, 1, 0x17},      {"TimeTrialOnePlayer", 0x3412, 1, 0, 0, 0x00},
};

class LaterPortSite : public LaterInterruptTest, public ::testing::WithParamInterface<PortRow> {};

TEST_P(LaterPortSite, SendsTheCommandOrZero) {
  const PortRow& row = GetParam();
  at(0xB959, M1X1);
  core()->a = row.a;
  // STA changes no flags. N and C are set beforehand so that a change would show, and Z must stay
  // clear even where A's low byte is replaced by 0.
  core()->p |= kFlagN | kFlagC;
  edition(kTimeTrialActive) = row.time_trial;
  core()->wram[0x1F04] = row.players_lo;
  core()->wram[0x1F05] = row.players_hi;
  const uint8_t p = core()->p;
  const uint64_t reads = core()->bus_read_count;

  ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());
  EXPECT_EQ(take_events(), (std::vector<BusEvent>{{W, 0x002141, row.sent}}));
  // With A = 0x3412 and the command replaced, A ends as 0x3400; with 0x3417 it stays as it was.
  EXPECT_EQ(core()->a, (row.a & 0xFF00) | row.sent) << "B kept";
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->pc, 0xB95C);
  EXPECT_EQ(core()->instructions, 1u);
  EXPECT_EQ(core()->bus_read_count, reads) << "the player bytes are no bus reads";
}

INSTANTIATE_TEST_SUITE_P(Commands, LaterPortSite, ::testing::ValuesIn(kPortRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The absolute store takes its bank from DB, so it goes to 40:2141 and is refused. Command 0x12
// with both player bytes zero has been replaced by then: A stays 0x3400 although pc and the
// instruction count do not move.
TEST_F(LaterInterruptTest, RefusedPortStoreKeepsTheReplacedA) {
  at(0xB959, M1X1);
  core()->a = 0x3412;
  core()->db = 0x40;  // 40:2141 lies in the cartridge area
  EXPECT_EQ(later_interrupt_step(core()), 0);
  expect_failure("Unsupported Version 03 bus write to 40:2141.", "00:B959");
  EXPECT_EQ(core()->a, 0x3400);
  EXPECT_EQ(core()->pc, 0xB959);
  EXPECT_EQ(core()->instructions, 0u);
}

// Command 5 lies below 13 and is sent as it is. The second step shows that the site leaves pc and
// context at a key that has a case of its own.
TEST_F(LaterInterruptTest, PortSiteRunsOnAtAKeyOfItsContext) {
  at(0xB959, M1X1);
  core()->a = 0x0005;
  ASSERT_EQ(later_interrupt_step(core()), 1);
  ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());  // NOP at B95C
  EXPECT_EQ(core()->pc, 0xB95D);
}

// The three named stores write their high byte first; the same form elsewhere low byte first.
struct StoreRow {
  const char* name;
  uint16_t pc;
  uint16_t a, d;
  std::vector<BusEvent> writes;
  uint16_t next;
};

// B53F and B4E9 store the same value to the same register pair and differ only in the order of the
// bytes. The direct-page row adds D = 0x0100 to operand 0x0A, giving 00:010A, and its instruction
// is two bytes long, so it ends at B53C.
const StoreRow kStoreRows[] = {
    {"TimerAtB53FHighFirst", 0xB53F, 0x00E0, 0, {{W, 0x00420A, 0x00}, {W, 0x004209, 0xE0}}, 0xB542},
    {"TimerAtB4E9LowFirst", 0xB4E9, 0x00E0, 0, {{W, 0x004209, 0xE0}, {W, 0x00420A, 0x00}}, 0xB4EC},
    {"WindowMaskAtB514HighFirst", 0xB514, 0x1234, 0, {{W, 0x002124, 0x12}, {W, 0x002123, 0x34}}, 0xB517},
    {"DirectPageAtB53AHighFirst", 0xB53A, 0x1234, 0x0100, {{W, 0x00010B, 0x12}, {W, 0x00010A, 0x34}}, 0xB53C},
};

class LaterNamedStore : public LaterInterruptTest, public ::testing::WithParamInterface<StoreRow> {};

TEST_P(LaterNamedStore, WritesInItsOrder) {
  const StoreRow& row = GetParam();
  // M = 0 makes the store 16 bits wide, which is what gives two writes whose order can be told
  // apart.
  at(row.pc, M0X0);
  core()->a = row.a;
  core()->d = row.d;
  ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());
  EXPECT_EQ(take_events(), row.writes);
  EXPECT_EQ(core()->a, row.a);
  EXPECT_EQ(core()->pc, row.next);
  EXPECT_EQ(core()->instructions, 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, LaterNamedStore, ::testing::ValuesIn(kStoreRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The proved indirect transfers: the pointer read through the bus, the target checked against the
// site's set, and only then the push of the instruction's last byte.
struct IndirectRow {
  const char* name;
  uint16_t pc;
  uint16_t x, d;
  uint16_t pointer;  // where the bank-00 pointer lies
  uint16_t target;
  const char* refusal;  // null: accepted
};

// The pointer for the two calls is the operand plus X within bank 00: 0x0008 + 0xFFF8 wraps to
// 0x0000, and 0x000A + 4 gives 0x000E. The jump reads 0x00AC whatever D and X hold. Each site's
// set is its own, so B511 is accepted at EC72 and refused at B756.
const IndirectRow kIndirectRows[] = {
    {"AuxiliaryNullRoutine", 0xB756, 0x0000, 0, 0x0008, 0xEC7E, nullptr},
    {"AuxiliarySecondTarget", 0xB756, 0x0002, 0, 0x000A, 0xB75A, nullptr},
    {"AuxiliaryIndexWrapsToZero", 0xB756, 0xFFF8, 0, 0x0000, 0xB75A, nullptr},
    {"AuxiliaryRefusesARasterTarget", 0xB756, 0x0000, 0, 0x0008, 0xB511, kAuxiliary},
    {"RasterNullRoutine", 0xEC72, 0x0000, 0, 0x000A, 0xEC7E, nullptr},
    {"RasterLastMember", 0xEC72, 0x0004, 0, 0x000E, 0xB6D1, nullptr},
    {"RasterFirstRoutine", 0xEC72, 0x0000, 0, 0x000A, 0xB511, nullptr},
    {"RasterRefusesTheByteAfterTheLast", 0xEC72, 0x0004, 0, 0x000E, 0xB6D2, kRaster},
    {"RasterRefusesAnAuxiliaryTarget", 0xEC72, 0x0000, 0, 0x000A, 0xB75A, kRaster},
    {"JumpNullRoutine", 0xBE75, 0x0000, 0, 0x00AC, 0xEC7E, nullptr},
    {"JumpIgnoresDAndX", 0xBE75, 0x5678, 0x1234, 0x00AC, 0xB49B, nullptr},
    {"JumpFirstMember", 0xBE75, 0x0000, 0, 0x00AC, 0xB3FE, nullptr},
    {"JumpRefusesACallTarget", 0xBE75, 0x0000, 0, 0x00AC, 0xB511, kJump},
};

class LaterIndirectSite : public LaterInterruptTest, public ::testing::WithParamInterface<IndirectRow> {};

TEST_P(LaterIndirectSite, ChecksTheTargetBeforeThePush) {
  const IndirectRow& row = GetParam();
  // BE75 is the JMP, which pushes nothing; the other two sites are JSRs.
  const bool call = row.pc != 0xBE75;
  at(row.pc, M0X0);
  core()->x = row.x;
  core()->d = row.d;
  set_wram16(row.pointer, row.target);
  core()->wram[kStack] = core()->wram[kStack - 1] = 0xEE;

  const int result = later_interrupt_step(core());
  // Both pointer bytes are read, low byte first, whether the target is then accepted or refused.
  std::vector<BusEvent> expected{{R, row.pointer, uint8_t(row.target)},
                                 {R, uint32_t(row.pointer + 1), uint8_t(row.target >> 8)}};
  if (row.refusal) {
    EXPECT_EQ(result, 0);
    char location[16];
    std::snprintf(location, sizeof location, "00:%04X", row.pc);
    expect_failure(row.refusal, location);
    EXPECT_EQ(take_events(), expected) << "nothing pushed";
    EXPECT_EQ(core()->pc, row.pc);
    EXPECT_EQ(core()->s, kStack);
    EXPECT_EQ(core()->instructions, 0u);
    return;
  }
  ASSERT_EQ(result, 1) << core_last_error(core());
  // A JSR pushes the address of its own last byte, high byte first. For B756 that is B758: 0xB7
  // goes to 1FF0 and 0x58 to 1FEF.
  const uint16_t last_byte = uint16_t(row.pc + 2);
  if (call) {
    expected.push_back({W, kStack, uint8_t(last_byte >> 8)});
    expected.push_back({W, kStack - 1u, uint8_t(last_byte)});
  }
  EXPECT_EQ(take_events(), expected);
  EXPECT_EQ(core()->pc, row.target);
  EXPECT_EQ(core()->pb, 0x00);
  EXPECT_EQ(core()->s, call ? kStack - 2 : kStack);
  EXPECT_EQ(core()->p & (kFlagM | kFlagX), 0) << "the context is kept";
  EXPECT_EQ(core()->instructions, 1u);
}

INSTANTIATE_TEST_SUITE_P(Targets, LaterIndirectSite, ::testing::ValuesIn(kIndirectRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The null routine's RTS returns after the call's last byte.
TEST_F(LaterInterruptTest, CallsReturnAfterTheirLastByte) {
  // The first step makes the call and the second runs the RTS at EC7E, which adds 1 to the pushed
  // address: B758 becomes B759. The third step shows that the address returned to has a case under
  // M0X0.
  for (const auto& [pc, pointer, back] : {std::tuple{0xB756, 0x0008, 0xB759}, std::tuple{0xEC72, 0x000A, 0xEC75}}) {
    at(uint16_t(pc), M0X0);
    core()->x = 0;
    set_wram16(uint32_t(pointer), 0xEC7E);
    ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());
    ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());
    EXPECT_EQ(core()->pc, back);
    EXPECT_EQ(core()->s, kStack);
    ASSERT_EQ(later_interrupt_step(core()), 1) << std::hex << back << ": " << core_last_error(core());
  }
}

// A refused byte of the pointer stops the site before anything of the CPU changes.
TEST_F(LaterInterruptTest, RefusedPointerReadChangesNothing) {
  for (const uint16_t pc : {0xB756, 0xEC72, 0xBE75})
    for (const size_t byte : {1u, 2u}) {
      // Clears the failure and the registers left by the previous round. With X zero, the three
      // sites read their pointers at 0008, 000A and 00AC, so one set of pointers serves them all.
      SetUp();
      at(pc, M0X0);
      set_wram16(0x0008, 0xEC7E);
      set_wram16(0x000A, 0xEC7E);
      set_wram16(0x00AC, 0xEC7E);
      // Counted from the accesses made so far, so it holds although accesses_ is not reset between
      // rounds.
      stop_at_access(byte);
      EXPECT_EQ(later_interrupt_step(core()), 0) << std::hex << pc;
      EXPECT_EQ(take_events().size(), byte);
      EXPECT_EQ(core()->pc, pc);
      EXPECT_EQ(core()->s, kStack);
      EXPECT_EQ(core()->instructions, 0u);
    }
}

// The entries under each native context: REP #$30, on to the M0X0 key after it.
class LaterEntry : public LaterInterruptTest, public ::testing::WithParamInterface<Ctx> {};

TEST_P(LaterEntry, ClearsMAndXAndRunsOnUnderM0X0) {
  for (const uint16_t entry : {0xEC1A, 0xEC5B}) {
    SetUp();
    at(entry, GetParam());
    // Under X = 1 the high byte has to be zero already; under X = 0 a full 16-bit value shows that
    // the REP leaves both halves alone.
    core()->x = core()->p & kFlagX ? 0x0034 : 0x1234;
    core()->y = core()->p & kFlagX ? 0x00CD : 0xABCD;
    core()->a = 0x5678;
    core()->p |= kFlagC | kFlagN;
    // Taken after C and N are set, so the comparison below allows exactly M and X to change.
    const uint8_t others = core()->p & ~(kFlagM | kFlagX);
    const uint16_t x = core()->x, y = core()->y;
    ASSERT_EQ(later_interrupt_step(core()), 1) << core_last_error(core());
    EXPECT_EQ(core()->p, others);
    EXPECT_EQ(core()->x, x);
    EXPECT_EQ(core()->y, y);
    EXPECT_EQ(core()->a, 0x5678);
    EXPECT_EQ(core()->pc, entry + 2);
    EXPECT_EQ(core()->instructions, 1u);
    // The expected key is the bare address: bank 00 and M0X0 add nothing to it, so this checks the
    // context as well as pc.
    EXPECT_EQ(cpu_context_key(core()), uint32_t(entry + 2));
    EXPECT_TRUE(take_events().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, LaterEntry, ::testing::Values(M0X0, M0X1, M1X0, M1X1),
                         [](const auto& info) { return std::string(kCtxNames[info.param]); });

// Keys outside the surface fail with its text at PB:PC and change nothing.
struct UnknownRow {
  const char* name;
  uint8_t pb;
  uint16_t pc;
  Ctx ctx;
  const char* location;
};

// Each row misses a key by one part: the mode, the bank, the context, or an address inside an
// instruction. EC73 is the second byte of the JSR at EC72.
const UnknownRow kUnknownRows[] = {
    {"NmiEntryInEmulationMode", 0x00, 0xEC1A, E, "00:EC1A"},
    {"IrqEntryInEmulationMode", 0x00, 0xEC5B, E, "00:EC5B"},
    {"NmiEntryInAnotherBank", 0x01, 0xEC1A, M0X0, "01:EC1A"},
    {"PortSiteUnderM1X0", 0x00, 0xB959, M1X0, "00:B959"},
    {"RtiUnderM1X1", 0x00, 0xEC5A, M1X1, "00:EC5A"},
    {"OperandByteOfTheCall", 0x00, 0xEC73, M0X0, "00:EC73"},
};

class LaterUnknownKey : public LaterInterruptTest, public ::testing::WithParamInterface<UnknownRow> {};

TEST_P(LaterUnknownKey, FailsAtPbPc) {
  const UnknownRow& row = GetParam();
  at(row.pc, row.ctx);
  // Set after at(), which puts the bank back to 00.
  core()->pb = row.pb;
  core()->a = 0x5555;
  const uint8_t p = core()->p;
  EXPECT_EQ(later_interrupt_step(core()), 0);
  expect_failure(kDefault, row.location);
  EXPECT_EQ(core()->pc, row.pc);
  EXPECT_EQ(core()->a, 0x5555);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->instructions, 0u);
  EXPECT_TRUE(take_events().empty());
  // A null core is refused with 0 as well.
  EXPECT_EQ(later_interrupt_step(nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, LaterUnknownKey, ::testing::ValuesIn(kUnknownRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole interrupts through the interrupt service, from code of each native context: the
// trampolines at 00:0000 (NMI, to EC1A) and 00:0004 (IRQ, to EC5B), the entry's REP #$30, the
// IRQ's proved call of the null routine, and the RTI back to the interrupted PB, PC, S and P.
class LaterWholeInterrupt : public LaterInterruptTest, public ::testing::WithParamInterface<Ctx> {
 protected:
  // The register values have to survive the handler. X and Y fit in 8 bits so that they are valid
  // under each context, and X = 2 also moves the raster pointer from 000A to 000C.
  void interrupted() {
    at(0x8123, GetParam());
    core()->pb = 0x05;
    core()->p |= kFlagC | kFlagV;
    core()->a = 0xAB01;
    core()->x = 0x0002;
    core()->y = 0x0003;
    core()->d = 0x4300;
    core()->db = 0x7E;
    // Each trampoline is a four-byte long jump, low byte first: 5C 1A EC 00 at 0000 leads to
    // 00:EC1A. Inside the loop, at is the trampoline's address and hides the fixture's method.
    for (const auto& [at, target] : {std::pair{0u, 0x00EC1Au}, std::pair{4u, 0x00EC5Bu}}) {
      core()->wram[at] = 0x5C;  // JML
      core()->wram[at + 1] = uint8_t(target);
      core()->wram[at + 2] = uint8_t(target >> 8);
      core()->wram[at + 3] = uint8_t(target >> 16);
    }
  }
  void expect_returned(uint8_t p) {
    EXPECT_EQ(core()->pb, 0x05);
    EXPECT_EQ(core()->pc, 0x8123);
    EXPECT_EQ(core()->s, kStack);
    EXPECT_EQ(core()->p, p);
    EXPECT_EQ(core()->x, 0x0002);
    EXPECT_EQ(core()->y, 0x0003);
    EXPECT_EQ(core()->a, 0xAB01);
    EXPECT_EQ(core()->failed, 0);
  }
};

TEST_P(LaterWholeInterrupt, NmiReturnsToTheInterruptedCode) {
  interrupted();
  // Saved before the service runs, since the handler's REP clears M and X and only the pulled P
  // brings them back.
  const uint8_t p = core()->p;
  // The one call pushes the state and runs the handler through to its RTI; the second argument is
  // 1 for NMI and 0 for IRQ.
  ASSERT_EQ(cpu_service_interrupt(core(), 1), 1) << core_last_error(core());
  expect_returned(p);
  EXPECT_EQ(core()->instructions, 4u) << "JML, REP, JMP, RTI";
  // The four bytes the service pushed, pulled again by the RTI.
  EXPECT_EQ(core()->wram[kStack], 0x05);
  // Pulling does not erase the stack, so the pushes can still be read: PB, the high and low bytes
  // of pc, then P, from 1FF0 down to 1FED.
  EXPECT_EQ(core()->wram[kStack - 1], 0x81);
  EXPECT_EQ(core()->wram[kStack - 2], 0x23);
  EXPECT_EQ(core()->wram[kStack - 3], p);
}

TEST_P(LaterWholeInterrupt, IrqCallsThroughItsProvedSetAndReturns) {
  interrupted();
  set_wram16(0x000C, 0xEC7E);  // $000A + X
  const uint8_t p = core()->p;
  ASSERT_EQ(cpu_service_interrupt(core(), 0), 1) << core_last_error(core());
  expect_returned(p);
  EXPECT_EQ(core()->instructions, 7u) << "JML, REP, BRA, JSR, RTS, BRA, RTI";
  // Below the service's four bytes lies EC74, the last byte of the JSR at EC72, with its high byte
  // at 1FEC and its low byte at 1FEB.
  EXPECT_EQ(core()->wram[kStack - 4], 0xEC) << "the call's return address";
  EXPECT_EQ(core()->wram[kStack - 5], 0x74);
}

TEST_P(LaterWholeInterrupt, IrqStopsAtATargetOutsideItsSet) {
  interrupted();
  // One past B6D1, the last member of the raster set.
  set_wram16(0x000C, 0xB6D2);
  EXPECT_EQ(cpu_service_interrupt(core(), 0), 0);
  expect_failure(kRaster, "00:EC72");
  // The refused JSR neither pushes nor counts as an instruction, so the CPU stays inside the
  // handler with the interrupt frame still on the stack.
  EXPECT_EQ(core()->s, kStack - 4) << "only the service's pushes";
  EXPECT_EQ(core()->instructions, 3u) << "JML, REP, BRA";
}

INSTANTIATE_TEST_SUITE_P(Contexts, LaterWholeInterrupt, ::testing::Values(M0X0, M0X1, M1X0, M1X1),
                         [](const auto& info) { return std::string(kCtxNames[info.param]); });

// The keys that the cycle table leaves out: 0, which the service charges as 3 cycles.
TEST_F(LaterInterruptTest, CycleTableLeavesOutTheListedKeys) {
  const struct {
    uint16_t pc;
    Ctx ctx;
    bool counted;
  } rows[] = {{0xB3FE, M0X0, false}, {0xB42F, M0X0, false}, {0xB462, M0X0, true},
              {0xB49B, M0X0, true},  {0xEC5B, M0X1, true},  {0xEC5B, M1X1, true}};
  // B3FE and B42F lie in the left-out M0X0 range B3FE-B461, and B462 is the first address after
  // it. Only zero or nonzero is compared, so the test does not depend on the cycle counts
  // themselves.
  for (const auto& r : rows) {
    at(r.pc, r.ctx);
    const uint32_t cycles = cpu_instruction_cycles(core());
    EXPECT_EQ(cycles != 0, r.counted) << std::hex << r.pc << " " << cycles;
  }
}

}  // namespace
