// The control-flow trace on the trace cartridge (tests/trace): the keys it reaches against a table
// written from the assembly, one group per behaviour; the errors that stop a build, each with its
// message; and the same output whatever the order of manifests and entries.
#include "recomp/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "recomp/driver.h"
#include "recomp/emit.h"
#include "testing/temp_dir.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// One state of the trace. The context is part of it, so the same address can stand for two keys:
// $8110 in bank 0 is reached under M0X0 and again under M1X0, and the table lists both.
struct Key {
  Context ctx;
  uint8_t bank;
  uint16_t address;
};

// One row of the expected trace. The union of all `keys` is also compared with the whole trace and
// with the emitted cases, so an instruction added to the cartridge's reachable code needs a key in
// some row even if no behaviour is about it.
struct Behaviour {
  const char* name;
  std::vector<Key> keys;    // reached
  // These pin the wrong turns a trace could take. The two-byte jump at $8008 ends at $8009, so a
  // key at $800A would mean that the pad byte was decoded; $8015 under M0X0 would mean that the
  // SEP in the called routine was lost on return.
  std::vector<Key> absent;  // not reached
};

// Short names that keep the key tables readable; the tables below need these three contexts.
constexpr Context M0X0 = Context::M0X0, M1X0 = Context::M1X0, M1X1 = Context::M1X1;

// From trace.s.
const Behaviour kBehaviours[] = {
    {"BothWaysOfABranch", {{M0X0, 0, 0x8000}, {M0X0, 0, 0x8003}, {M0X0, 0, 0x8005}, {M0X0, 0, 0x8008}}, {}},
    {"TwoByteJumpOverAPadByte", {{M0X0, 0, 0x800B}}, {{M0X0, 0, 0x800A}, {M1X0, 0, 0x800A}}},
    {"JumpOverADataTable",
     {{M0X0, 0, 0x8012}},
     {{M0X0, 0, 0x800E}, {M0X0, 0, 0x800F}, {M0X0, 0, 0x8010}, {M0X0, 0, 0x8011}}},
    {"SepBeforeRtsReturnsUnderM1X0", {{M0X0, 0, 0x8100}, {M1X0, 0, 0x8102}, {M1X0, 0, 0x8015}}, {{M0X0, 0, 0x8015}}},
    {"RepAtTheEntryOfARoutineOfTwoContexts",
     {{M0X0, 0, 0x8017}, {M0X0, 0, 0x801A}, {M1X0, 0, 0x801C}, {M0X0, 0, 0x8110}, {M1X0, 0, 0x8110},
      {M0X0, 0, 0x8112}, {M0X0, 0, 0x8113}},
     {{M1X0, 0, 0x8112}, {M1X0, 0, 0x8113}, {M1X0, 0, 0x801F}}},
    {"RoutineReturningInTwoContexts",
     {{M0X0, 0, 0x801F}, {M0X0, 0, 0x8022}, {M1X0, 0, 0x8022}, {M0X0, 0, 0x8024}, {M0X0, 0, 0x8120},
      {M0X0, 0, 0x8122}, {M0X0, 0, 0x8124}, {M1X0, 0, 0x8126}, {M0X0, 0, 0x8127}},
     {{M1X0, 0, 0x8024}}},
    {"Recursion", {{M0X0, 0, 0x8130}, {M0X0, 0, 0x8132}, {M0X0, 0, 0x8134}, {M0X0, 0, 0x8137}, {M0X0, 0, 0x8138}}, {}},
    {"LongCallIntoAnotherBank",
     {{M0X0, 0, 0x8027}, {M0X0, 1, 0x8000}, {M0X0, 1, 0x8002}, {M0X0, 1, 0x8003}, {M0X0, 1, 0x8004},
      {M0X0, 0, 0x802B}},
     {}},
    {"IndexedCallOfATable",
     {{M0X0, 0, 0x802E}, {M0X0, 0, 0x8150}, {M0X0, 0, 0x8151}, {M0X0, 0, 0x8154}, {M0X0, 0, 0x8031}},
     {{M0X0, 0, 0x8160}}},
    {"BranchIntoAnOperand",
     {{M0X0, 0, 0x8140}, {M0X0, 0, 0x8142}, {M0X0, 0, 0x8143}, {M0X0, 0, 0x8144}, {M0X0, 0, 0x8145}},
     {}},
    {"CallOfAListedShard", {{M0X0, 0, 0x8034}, {M0X0, 0, 0x9000}, {M0X0, 0, 0x9001}}, {}},
    {"LongCallIntoWorkRam", {{M0X0, 0, 0x8037}, {M0X0, 0, 0x803B}}, {{M0X0, 0x7E, 0x2000}}},
    {"RoutineThatNeverReturns", {{M0X0, 0, 0x8170}}, {{M0X0, 0, 0x803E}}},
    {"SkipTarget", {{M1X1, 1, 0x8100}, {M1X1, 1, 0x8102}, {M1X1, 1, 0x8103}}, {}},
    {"ErrorRowsOnly", {}, {{M0X0, 0, 0x8400}, {M0X0, 0, 0x8410}, {M0X0, 0, 0x8430}, {M0X0, 0, 0x8450}}},
};

// Packs a row into the number that the trace, its routines and the generated cases are identified
// by, so that expectations and results compare as plain integers.
uint32_t key_of(const Key& k) { return context_key(k.ctx, k.bank, k.address); }

// The inputs of one trace: both manifests and the cartridge image. Each test builds its own, so
// nothing that loading or tracing changes carries over from one test to the next.
struct Loaded {
  Manifest near, far;
  Image image;
  std::string error;
  // Returns 1 or 0. The && chain stops at the first step that fails, so `error` holds the message
  // of that step. import_sites comes last because it works on both manifests together and needs
  // them loaded.
  int load() {
    std::vector<Manifest*> run = {&near, &far};
    return image_load(TRACE_CARTRIDGE, &image, &error) && manifest_load(TRACE_MANIFEST, &near, &error) &&
           manifest_load(TRACE_FAR_MANIFEST, &far, &error) && import_sites(run, &error);
  }
};

// Holds no state; it exists to give the suite its parameter, one row of kBehaviours for each test.
class TraceBehaviour : public ::testing::TestWithParam<Behaviour> {};

// Traces the whole cartridge again for each row and looks up just that row's keys, so a regression
// is reported under the name of the behaviour that broke rather than as one large set difference.
TEST_P(TraceBehaviour, ReachesTheKeysOfTheAssembly) {
  Loaded l;
  ASSERT_TRUE(l.load()) << l.error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&l.near, &l.far}, l.image, &trace, &l.error)) << l.error;
  for (const Key& k : GetParam().keys) EXPECT_NE(trace.find(key_of(k)), nullptr) << std::hex << key_of(k);
  for (const Key& k : GetParam().absent) EXPECT_EQ(trace.find(key_of(k)), nullptr) << std::hex << key_of(k);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique within the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TraceBehaviour, ::testing::ValuesIn(kBehaviours),
                         [](const ::testing::TestParamInfo<Behaviour>& info) { return info.param.name; });

// The table holds every state, and every generated case of the two surfaces is one of its keys.
TEST(Trace, TheTableIsTheWholeTraceAndTheEmittedCases) {
  // A set, so a key listed in two rows would count once. As the table stands it comes to 55 keys:
  // 46 in the shard at 00:8000, 2 in 00:9000 and 7 in bank 1.
  std::set<uint32_t> table;
  for (const Behaviour& b : kBehaviours)
    for (const Key& k : b.keys) table.insert(key_of(k));
  Loaded l;
  ASSERT_TRUE(l.load()) << l.error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&l.near, &l.far}, l.image, &trace, &l.error)) << l.error;
  std::set<uint32_t> traced;
  // Set equality checks both directions: a state that the trace misses fails the test, and so does
  // a state that no row lists. The row tests above can't notice an extra state unless it stands in
  // an `absent` list.
  for (const TraceState& s : trace.states) traced.insert(s.key);
  EXPECT_EQ(traced, table);
  EXPECT_TRUE(trace.places.empty());

  // Sized up front because each walk fills its own slot. Slot 0 belongs to the near manifest and
  // slot 1 to the far one, the same order in which emit_surfaces gets the manifests below.
  std::vector<SurfaceCases> walked(2);
  ASSERT_TRUE(walk_surface(l.near, l.image, &walked[0], &l.error, &trace)) << l.error;
  ASSERT_TRUE(walk_surface(l.far, l.image, &walked[1], &l.error, &trace)) << l.error;
  // Runs after both walks, since it takes the cases of all surfaces together and compares them
  // with one trace that spans both manifests.
  ASSERT_TRUE(check_trace(trace, walked, &l.error)) << l.error;
  std::set<uint32_t> cases;
  for (const SurfaceCases& sc : walked)
    for (const Case& c : sc.cases) cases.insert(c.key);
  // Together with the comparison of `traced` above, this ties three things to each other: the
  // table, the trace and the cases that the walk gives to the emitter.
  EXPECT_EQ(cases, table);

  Outputs out;
  ASSERT_TRUE(emit_surfaces(surface_list(), {&l.near, &l.far}, walked, &l.image, &out, &l.error)) << l.error;
  const std::string& shard = out.at("reentry/shard_01_8000.cpp");
  // $8103 in bank 1 under M1X1 is the last key of the SkipTarget row, so the skip must land on a
  // state that has a case of its own.
  EXPECT_NE(shard.find("if (trace_skip(core)) return sc_retire(core, 0x8103);"), std::string::npos);
  // Counts case labels in the generated text. The sets above would hide a label that is emitted
  // twice; the count does not.
  size_t emitted = 0;
  for (const char* name : {"reentry/shard_00_8000.cpp", "reentry/shard_00_8400.cpp", "reentry/shard_00_9000.cpp",
                           "reentry/shard_01_8000.cpp"}) {
    const std::string& text = out.at(name);
    // The search text includes the four spaces of indentation, so a change of the emitter's layout
    // changes this count. Resuming at `at + 1` moves past the match just counted and so ends the
    // loop.
    for (size_t at = text.find("    case 0x"); at != std::string::npos; at = text.find("    case 0x", at + 1)) ++emitted;
  }
  // The shard at 00:8400 is among the files searched although no table key lies in it; a case
  // emitted there would push the sum above the table's size.
  EXPECT_EQ(emitted, table.size());
}

// Checks the summary kept for each routine rather than its states: which contexts it hands back to
// its callers. This is what decides the context of the state after a call, such as $8015 under
// M1X0 after the JSR at $8012.
TEST(Trace, RoutinesKeepTheContextsTheyReturnIn) {
  Loaded l;
  ASSERT_TRUE(l.load()) << l.error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&l.near, &l.far}, l.image, &trace, &l.error)) << l.error;
  const struct {
    Key entry;
    // Bit masks of the contexts in which the routine returns, one mask for each return
    // instruction. Bit 0 is M0X0 and bit 2 is M1X0, so the routine at $8120, which returns in
    // both, has 1 | 4 = 5. A routine that never returns has 0 in both masks.
    uint32_t rts, rtl;
  } rows[] = {
      {{M0X0, 0, 0x8100}, 1u << 2, 0},          // SEP #$20 before RTS
      {{M1X0, 0, 0x8110}, 1u << 0, 0},          // REP #$20 first
      {{M0X0, 0, 0x8120}, 1u << 0 | 1u << 2, 0},
      {{M0X0, 0, 0x8170}, 0, 0},                // never returns
      {{M0X0, 1, 0x8000}, 0, 1u << 0},          // RTL
  };
  for (const auto& row : rows) {
    const TraceRoutine* found = nullptr;
    // Routines are found by their entry key, context included: $8110 is looked up under M1X0, the
    // context of that caller, although its REP makes it return under M0X0.
    for (const TraceRoutine& r : trace.routines)
      if (r.entry == key_of(row.entry)) found = &r;
    ASSERT_NE(found, nullptr) << std::hex << key_of(row.entry);
    // Exact equality, so a return context too many fails as well as a missing one.
    EXPECT_EQ(found->rts, row.rts) << std::hex << key_of(row.entry);
    EXPECT_EQ(found->rtl, row.rtl) << std::hex << key_of(row.entry);
  }
}

// The values code of 00:8460, entered with D $1234 and DB $7E: what the trace carries to its keys
// and what its routines' exits leave, against the comments of the assembly.
const char kValuesEntry[] = "entry 00:8460 M0X0 D 1234 DB 7E  # the values rows\n";

// What the trace should know of the D and DB registers on arrival at one key, before the
// instruction there has run.
struct ValueRow {
  const char* name;
  Key key;
  // -1 lies outside the range of both registers, so it can't be mistaken for a value. Zero is a
  // known value here, not a missing one.
  int d, db;  // -1: unknown
};

// The rows follow the code in order of execution. The routine at $84B3 is called once with D $0200
// and once with $0000, so inside it D is unknown; the caller still has its own $0000 at $8477,
// because the routine leaves D as it found it.
const ValueRow kValueRows[] = {
    {"TheEntrysValues", {M0X0, 0, 0x8460}, 0x1234, 0x7E},
    {"PhkPlbGivesTheProgramBank", {M0X0, 0, 0x8462}, 0x1234, 0x00},
    {"ImmediatePushedAndPulledIntoDb", {M1X0, 0, 0x84A7}, 0x1234, 0x06},
    {"DbRestoredForTheCaller", {M0X0, 0, 0x8466}, 0x1234, 0x00},
    {"TcdOfAnImmediate", {M0X0, 0, 0x846B}, 0x0200, 0x00},
    {"TcdOfAnotherImmediate", {M0X0, 0, 0x8473}, 0x0000, 0x00},
    {"RoutineCalledWithTwoD", {M0X0, 0, 0x84B3}, -1, 0x00},
    {"CallerKeepsItsDAfterIt", {M0X0, 0, 0x8477}, 0x0000, 0x00},
    {"RoutineThatSetsDb", {M0X0, 0, 0x847A}, 0x0000, 0x0C},
    {"MvnSetsTheDestinationBank", {M0X0, 0, 0x847E}, 0x0000, 0x7F},
    {"UnknownBytePulledIntoDb", {M0X0, 0, 0x8487}, 0x0000, -1},
    {"PushedImmediatePulledIntoD", {M0X0, 0, 0x848E}, 0x0300, -1},
    {"PhdRestoredByPld", {M0X0, 0, 0x8490}, 0x0000, -1},
};

// Loads as Loaded::load does, but parses the near manifest from text with the values entry added.
// The entry is joined on directly, so trace.manifest must end with a newline or the new line would
// merge with its last one.
int load_with_values(Manifest* near, Manifest* far, Image* image, std::string* error) {
  std::vector<Manifest*> run = {near, far};
  return image_load(TRACE_CARTRIDGE, image, error) &&
         manifest_parse("trace.manifest", read_file(TRACE_MANIFEST) + kValuesEntry, near, error) &&
         manifest_load(TRACE_FAR_MANIFEST, far, error) && import_sites(run, error);
}

// Holds no state; it carries one row of kValueRows to each test.
class TraceValue : public ::testing::TestWithParam<ValueRow> {};

// Looks the state up by key and compares both registers, so a row also fails when the trace claims
// to know a value that the row calls unknown.
TEST_P(TraceValue, CarriesDAndDbToTheKey) {
  Manifest near, far;
  Image image;
  std::string error;
  ASSERT_TRUE(load_with_values(&near, &far, &image, &error)) << error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&near, &far}, image, &trace, &error)) << error;
  const ValueRow& row = GetParam();
  const TraceState* s = trace.find(key_of(row.key));
  ASSERT_NE(s, nullptr);
  // Turns a table number into the trace's own type: -1 becomes a default Known, while 0 becomes a
  // known zero. The two must stay distinct, as the rows expect D $0000 to be carried as a real
  // value.
  auto known = [](int v) { return v < 0 ? Known() : Known{true, uint16_t(v)}; };
  EXPECT_EQ(s->d, known(row.d)) << "D $" << std::hex << s->d.value << " known " << s->d.known;
  EXPECT_EQ(s->db, known(row.db)) << "DB $" << std::hex << s->db.value << " known " << s->db.known;
}

INSTANTIATE_TEST_SUITE_P(Table, TraceValue, ::testing::ValuesIn(kValueRows),
                         [](const ::testing::TestParamInfo<ValueRow>& info) { return info.param.name; });

// Checks the effect of a whole routine on D and DB as its callers see it. The trace needs this to
// continue after a call: the routine at $84AC leaves DB at $0C, which is the value expected at
// $847A after its return.
TEST(Trace, ExitsTellWhatTheyLeaveInDAndDb) {
  Manifest near, far;
  Image image;
  std::string error;
  ASSERT_TRUE(load_with_values(&near, &far, &image, &error)) << error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&near, &far}, image, &trace, &error)) << error;
  using E = ExitValue;
  // The kind and the value are both compared, so kinds other than Const are written with value 0.
  // None, for a routine without a return, is kept apart from Unchanged, which promises that the
  // caller's value survives.
  const struct {
    Key entry;
    E d, db;
  } rows[] = {
      {{M0X0, 0, 0x84A0}, {E::Unchanged, 0}, {E::Unchanged, 0}},  // PHB ... PLB
      {{M0X0, 0, 0x84AC}, {E::Unchanged, 0}, {E::Const, 0x0C}},
      {{M0X0, 0, 0x8460}, {E::Const, 0x0000}, {E::Unknown, 0}},
      {{M0X0, 1, 0x8000}, {E::Unchanged, 0}, {E::Unchanged, 0}},  // PHB, PLB
      {{M0X0, 0, 0x8170}, {E::None, 0}, {E::None, 0}},            // never returns
  };
  for (const auto& row : rows) {
    const TraceRoutine* found = nullptr;
    for (const TraceRoutine& r : trace.routines)
      if (r.entry == key_of(row.entry)) found = &r;
    // `found` stays null if no routine has this entry; the assertion ends the test before the
    // pointer is used.
    ASSERT_NE(found, nullptr) << std::hex << key_of(row.entry);
    EXPECT_EQ(found->d.what, row.d.what) << std::hex << key_of(row.entry);
    EXPECT_EQ(found->d.value, row.d.value) << std::hex << key_of(row.entry);
    EXPECT_EQ(found->db.what, row.db.what) << std::hex << key_of(row.entry);
    EXPECT_EQ(found->db.value, row.db.value) << std::hex << key_of(row.entry);
  }
}

// Runs the translator on the cartridge with the two manifests (the first as given) into `dir`.
int translate(const fs::path& dir, const std::string& near, const std::string& far, bool far_first,
              std::string* error) {
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before run() reads them. Binary mode keeps the bytes and line ends as given.
  std::ofstream(dir / "trace.manifest", std::ios::binary) << near;
  std::ofstream(dir / "trace_01.manifest", std::ios::binary) << far;
  Options o;
  o.out_dir = (dir / "out").string();
  o.image = TRACE_CARTRIDGE;
  o.trace_report = (dir / "trace-report.txt").string();
  o.manifests = {(dir / "trace.manifest").string(), (dir / "trace_01.manifest").string()};
  // Swaps the order of the list alone; each file keeps its name and its text, so messages and
  // reports that name them stay comparable.
  if (far_first) std::swap(o.manifests[0], o.manifests[1]);
  Summary summary;
  return run(o, &summary, error);
}

// Counts newline characters, so a last line without one is not counted. Line numbers derived from
// this assume that the text ends with a newline.
int line_count(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// One broken manifest and the message it must give. The messages quote lines of trace.manifest by
// number, as in @M:13, so adding or removing a line in that file means renumbering the rows that
// cite later lines.
struct Broken {
  const char* name;
  // Each pair swaps one line for one line. An empty replacement leaves a blank line behind instead
  // of removing it, which keeps the numbers of the lines below it unchanged.
  std::vector<std::pair<std::string, std::string>> replace;  // whole lines of trace.manifest
  std::string append;                                        // lines added at its end
  // The marks stand for text known only at run time, the paths in the temporary directory and the
  // numbers of appended lines. In a message, @M:@A becomes the manifest's path, a colon and the
  // first appended line's number.
  const char* error;  // @M: the manifest, @A and @B: the first two appended lines, @R: the report
};

// Holds no state. The suite is instantiated twice below, under the prefixes Table and States,
// which must differ.
class TraceError : public ::testing::TestWithParam<Broken> {};

// Edits the manifest text, runs the complete translator on it and compares the full error, so the
// wording, the cited lines and the path of states are all part of what is tested.
TEST_P(TraceError, StopsTheBuildWithItsMessage) {
  const Broken& b = GetParam();
  std::string near = read_file(TRACE_MANIFEST);
  // The number of the first appended line: in a manifest of 40 lines it would be 41, and @B would
  // be 42. It can be taken before the replacements because they keep the number of lines.
  const int appended = line_count(near) + 1;
  for (const auto& [from, to] : b.replace) {
    // The newlines on both sides make this match a whole line, so "shard 00:9000 keys 2" can't
    // match the start of a longer count. The first line of the file has no newline before it and
    // can't be replaced this way.
    const size_t at = near.find("\n" + from + "\n");
    ASSERT_NE(at, std::string::npos) << from;
    // `at` points to the newline before the line, so the replacement starts one character later
    // and leaves both newlines in place.
    near.replace(at + 1, from.size(), to);
  }
  near += b.append;
  TempDir dir;
  std::string error;
  EXPECT_FALSE(translate(dir.path(), near, read_file(TRACE_FAR_MANIFEST), false, &error));
  std::string expected = b.error;
  // Replaces every occurrence of a mark, since a message may cite the manifest several times. The
  // search resumes behind the inserted text, so what was inserted is not searched again for the
  // same mark.
  auto put = [&](const std::string& mark, const std::string& text) {
    for (size_t at = expected.find(mark); at != std::string::npos; at = expected.find(mark, at + text.size()))
      expected.replace(at, mark.size(), text);
  };
  put("@M", (dir.path() / "trace.manifest").string());
  put("@A", std::to_string(appended));
  put("@B", std::to_string(appended + 1));
  put("@R", (dir.path() / "trace-report.txt").string());
  EXPECT_EQ(error, expected);
}

// Where one fact is stated in several lines, a row changes them together:
// KeyMissingFromAListedShard lowers the shard, context and run counts. In
// TableWordOutsideTheTargets, X = 2 reads the word at $8160 + 2 = $8162, which is $8151, no longer
// a listed target. The paths run from the nearest state back, step from the state after a call to
// the call itself, and after eight states end in an ellipsis unless the entry comes next.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceError,
    ::testing::Values(
        Broken{"PullOfP", {}, "entry 00:8400 M0X0  # reaches PLP\n",
               "surface trace: 00:8400 M0X0: PLP: the trace does not follow a pull of P (@M:24); an entry (@M:@A)"},
        Broken{"CalleeOfAJsrEndsInRtl",
               {{"shard 00:8400 keys 0 traced", "shard 00:8400 keys 4 traced"}},
               "entry 00:8410 M0X0  # a JSR of a routine that ends in RTL\n",
               "surface trace: shard 00:8400 (@M:24): the trace does not reach what the manifest states of it, no "
               "entry line or path that the trace follows leading there (its page in the trace report: @R:31):"
               " 2 of the shard's 4 keys (@M:24)"},
        Broken{"UnbalancedReturn",
               {{"shard 00:8400 keys 0 traced", "shard 00:8400 keys 3 traced"}},
               "entry 00:8430 M0X0  # a callee that returns with two bytes pushed\n",
               "surface trace: shard 00:8400 holds 5 keys, the manifest says 3 (@M:24) (trace report: @R)"},
        Broken{"KeyMissingFromAListedShard",
               {{"shard 00:9000 keys 2", "shard 00:9000 keys 1"}, {"  keys M0X0 2", "  keys M0X0 1"},
                {"run M0X0 00:9000-9001 keys 2", "run M0X0 00:9000 keys 1"}},
               "",
               "surface trace: 00:9001 M0X0: the trace reaches this state, which is no key of the surface (@M:25); "
               "reached from 00:9000 M0X0 ← 00:8034 M0X0 ← 00:8031 M0X0 ← 00:802E M0X0 ← 00:802B M0X0 ← "
               "00:8027 M0X0 ← 00:8024 M0X0 ← 00:8022 M0X0 ← … (trace report: @R)"},
        Broken{"PageWithoutAWindow", {}, "entry 00:8450 M0X0  # a jump to 00:8C00\n",
               "surface trace: 00:8C00 M0X0: the state lies on a page without a re-entry window (@M:@A); "
               "reached from entry 00:8450 M0X0 (@M:@A)"},
        Broken{"Count", {{"window 00:8100-817F keys 25", "window 00:8100-817F keys 26"}}, "",
               "surface trace: window 00:8100 holds 25 keys, the manifest says 26 (@M:30) (trace report: @R)"},
        Broken{"Span", {{"  span M1X0 8015 8126", "  span M1X0 8015 8127"}}, "",
               "surface trace: shard 00:8000 (@M:13): the trace does not reach what the manifest states of it, no "
               "entry line or path that the trace follows leading there (its page in the trace report: @R:8):"
               " span M1X0 8015-8127 (@M:17): the last M1X0 key that the trace reaches is 8126"},
        Broken{"RangeEnd", {{"  range M0X0 8000-803B keys 18", "  range M0X0 8000-803C keys 18"}}, "",
               "surface trace: shard 00:8000 (@M:13): the trace does not reach what the manifest states of it, no "
               "entry line or path that the trace follows leading there (its page in the trace report: @R:8):"
               " range M0X0 8000-803C (@M:18): no key at 803C"},
        Broken{"KeyOutsideTheRanges", {{"  range M0X0 8100-8170 keys 22", "  range M0X0 8110-8170"}}, "",
               "surface trace: 00:8100 M0X0: a key outside every M0X0 range of the shard (@M:13); reached from "
               "00:8012 M0X0 ← 00:800B M0X0 ← 00:8008 M0X0 ← 00:8003 M0X0 ← entry 00:8000 M0X0 (@M:9) (trace report: @R)"},
        Broken{"None", {{"  none 800A", "  none 8008-800A"}}, "",
               "surface trace: 00:8008 M0X0: a key where 'none 8008-800A' says none starts (@M:21); reached from "
               "00:8003 M0X0 ← entry 00:8000 M0X0 (@M:9) (trace report: @R)"},
        Broken{"LongCallWithoutItsLine", {{"call 00:8037 M0X0 returns M0X0  # JSL $7E2000: the work-RAM program returns by RTL", ""}}, "",
               "surface trace: 00:8037 M0X0: JSL $7E2000: calls outside the image's ROM and has no 'call' line "
               "(@M:13); reached from 00:8034 M0X0 ← 00:8031 M0X0 ← 00:802E M0X0 ← 00:802B M0X0 ← 00:8027 M0X0 ← "
               "00:8024 M0X0 ← 00:8022 M0X0 ← 00:801F M0X0 ← …"},
        Broken{"CallLineOnAnotherInstruction",
               {{"call 00:8037 M0X0 returns M0X0  # JSL $7E2000: the work-RAM program returns by RTL",
                 "call 00:802B M0X0 returns M0X0  # not a call"}},
               "",
               "surface trace: 00:802B M0X0: LDX #$0000: the 'call' line at @M:11 names no JSR or JSL (@M:13); "
               "reached from 00:8027 M0X0 ← 00:8024 M0X0 ← 00:8022 M0X0 ← 00:801F M0X0 ← 00:801C M1X0 ← "
               "00:801A M0X0 ← 00:8017 M0X0 ← 00:8015 M1X0 ← …"},
        Broken{"CallLineOfACallIntoTheRom", {}, "call 00:8012 M0X0 returns M1X0  # not outside\n",
               "surface trace: 00:8012 M0X0: JSR $8100: calls into the image's ROM, but the 'call' line at @M:@A says "
               "it leaves it (@M:13); reached from 00:800B M0X0 ← 00:8008 M0X0 ← 00:8003 M0X0 ← entry 00:8000 M0X0 "
               "(@M:9)"},
        Broken{"CallLineThatNothingReaches", {}, "call 00:8410 M0X0 returns M0X0  # never reached\n",
               "surface trace: 00:8410 M0X0: the 'call' line names no call that the trace reaches (@M:@A)"},
        Broken{"TargetLineThatNothingCalls", {}, "call 7E:3000 M0X0 returns M0X0  # never called\n",
               "surface trace: 7E:3000 M0X0: the 'call' line names no call that the trace reaches (@M:@A)"},
        Broken{"TargetLineOfAnotherContext",
               {{"call 00:8037 M0X0 returns M0X0  # JSL $7E2000: the work-RAM program returns by RTL",
                 "call 7E:2000 M1X0 returns M0X0  # the program called under M1X0"}},
               "",
               "surface trace: 00:8037 M0X0: JSL $7E2000: calls outside the image's ROM and has no 'call' line "
               "(@M:13); reached from 00:8034 M0X0 ← 00:8031 M0X0 ← 00:802E M0X0 ← 00:802B M0X0 ← 00:8027 M0X0 ← "
               "00:8024 M0X0 ← 00:8022 M0X0 ← 00:801F M0X0 ← …"},
        Broken{"IndirectCallWithoutItsSite",
               {{"indirect 00:802E M0X0 expect FC 60 81 targets 8150 8151 fail \"Trace indexed JSR target is outside "
                 "its table set.\" domain even 0000 0002 \"Trace indexed JSR X is outside its table domain.\"  # a "
                 "table of two routines",
                 ""}},
               "",
               "surface trace: 00:802E M0X0: JSR ($8160,X): an indirect transfer without an 'indirect' site (@M:13); "
               "reached from 00:802B M0X0 ← 00:8027 M0X0 ← 00:8024 M0X0 ← 00:8022 M0X0 ← 00:801F M0X0 ← "
               "00:801C M1X0 ← 00:801A M0X0 ← 00:8017 M0X0 ← …"},
        Broken{"TableWordOutsideTheTargets",
               {{"indirect 00:802E M0X0 expect FC 60 81 targets 8150 8151 fail \"Trace indexed JSR target is outside "
                 "its table set.\" domain even 0000 0002 \"Trace indexed JSR X is outside its table domain.\"  # a "
                 "table of two routines",
                 "indirect 00:802E M0X0 expect FC 60 81 targets 8150 fail \"Trace indexed JSR target is outside its "
                 "table set.\" domain even 0000 0002 \"Trace indexed JSR X is outside its table domain.\"  # a table "
                 "of two routines"}},
               "",
               "surface trace: 00:802E M0X0: JSR ($8160,X): the table word at 00:8162 (X = $0002) is $8151, none of "
               "the targets of the site at @M:35 (@M:13); reached from 00:802B M0X0 ← 00:8027 M0X0 ← 00:8024 M0X0 ← "
               "00:8022 M0X0 ← 00:801F M0X0 ← 00:801C M1X0 ← 00:801A M0X0 ← 00:8017 M0X0 ← …"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return info.param.name; });

// The 'state' lines: each names a key, a register and a constant that the trace must carry there.
// With the values rows' entry the page 00:8400 holds the values code and four more JSRs.
const std::vector<std::pair<std::string, std::string>> kValuesLines = {
    {"shard 00:8400 keys 0 traced", "shard 00:8400 keys 47 traced"}, {"occurs JSR 10", "occurs JSR 14"},
    {"  addr 9", "  addr 13"}};

// The 'state' line is appended before the values entry, so it is @A and the entry is @B. Rows with
// that entry need the raised counts of kValuesLines; StateWithoutTheEntrysValues adds no keys and
// replaces nothing.
INSTANTIATE_TEST_SUITE_P(
    States, TraceError,
    ::testing::Values(
        Broken{"StateOfAnotherValue", kValuesLines,
               std::string("state 00:847E M0X0 DB 7E  # not the destination bank\n") + kValuesEntry,
               "surface trace: 00:847E M0X0: the 'state' line says DB = $7E, the trace finds $7F (@M:@A); "
               "reached from 00:847B M0X0 ← 00:847A M0X0 ← 00:8477 M0X0 ← 00:8474 M0X0 ← 00:8473 M0X0 ← "
               "00:8472 M0X0 ← 00:846F M0X0 ← 00:846C M0X0 ← … (trace report: @R)"},
        Broken{"StateOfAnUnknownValue", kValuesLines,
               std::string("state 00:84B3 M0X0 D 0200  # called with two D\n") + kValuesEntry,
               "surface trace: 00:84B3 M0X0: the 'state' line says D = $0200, the trace finds unknown (@M:@A); "
               "reached from 00:846C M0X0 ← 00:846B M0X0 ← 00:846A M0X0 ← 00:8467 M0X0 ← 00:8466 M0X0 ← "
               "00:8463 M0X0 ← 00:8462 M0X0 ← 00:8461 M0X0 ← entry 00:8460 M0X0 (@M:@B) (trace report: @R)"},
        Broken{"StateOfNoKey", kValuesLines,
               std::string("state 00:8461 M1X0 DB 00  # not a key\n") + kValuesEntry,
               "surface trace: 00:8461 M1X0: the 'state' line names no state of the trace (@M:@A) (trace report: @R)"},
        Broken{"StateWithoutTheEntrysValues", {}, "state 00:8022 M0X0 DB 00  # the main path's bank\n",
               "surface trace: 00:8022 M0X0: the 'state' line says DB = $00, the trace finds unknown (@M:@A); "
               "reached from 00:801F M0X0 ← 00:801C M1X0 ← 00:801A M0X0 ← 00:8017 M0X0 ← 00:8015 M1X0 ← "
               "00:8012 M0X0 ← 00:800B M0X0 ← 00:8008 M0X0 ← … (trace report: @R)"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return info.param.name; });

// The lines that hold stop nothing, and the report lists the known values and the exits.
TEST(Trace, StateLinesThatHoldAndTheReport) {
  std::string near = read_file(TRACE_MANIFEST);
  // Adds the counts for the values code, as the rows above do, matching whole lines by the
  // newlines around them.
  for (const auto& [from, to] : kValuesLines) {
    const size_t at = near.find("\n" + from + "\n");
    ASSERT_NE(at, std::string::npos) << from;
    near.replace(at + 1, from.size(), to);
  }
  const std::string main_entry = "entry 00:8000 M0X0  # the main path";
  const size_t entry = near.find(main_entry);
  ASSERT_NE(entry, std::string::npos);
  // Gives the main path known starting values. Without them DB at $8022 is unknown, as
  // StateWithoutTheEntrysValues shows, and the last two 'state' lines appended below would stop
  // the build.
  near.replace(entry, main_entry.size(), "entry 00:8000 M0X0 D 0000 DB 00  # the main path");
  near += std::string(kValuesEntry) +
          "state 00:846B M0X0 D 0200  # after LDA #$0200, TCD\n"
          "state 00:847E M0X0 DB 7F  # after MVN\n"
          "state 01:8004 M0X0 DB 00  # the long call's routine keeps the caller's bank\n"
          "state 00:8022 M0X0 D 0000  # the main path's direct page\n";
  TempDir dir;
  std::string error;
  // Success here already proves the four 'state' lines, since one that does not hold is an error
  // of the build.
  ASSERT_TRUE(translate(dir.path(), near, read_file(TRACE_FAR_MANIFEST), false, &error)) << error;
  const std::string report = read_file(dir.path() / "trace-report.txt");
  for (const char* line : {"state M0X0 00:846B-8472 D 0200\n", "state M0X0 00:847E-847F DB 7F\n",
                           "routine 00:84AC M0X0: RTS M0X0; exit D unchanged, DB 0C\n",
                           "routine 00:8170 M0X0: never returns\n",
                           "call 00:8037 M0X0 to 7E:2000 M0X0: returns M0X0 (surface trace, line 11)\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

// A 'call' line of the target in work RAM serves every call of it under its context, as the line
// of the call does.
TEST(Trace, ALineOfTheTargetServesItsCalls) {
  // Replaces the line that names the call at 00:8037 with one that names its target, 7E:2000, and
  // traces in memory without running the translator.
  std::string near = read_file(TRACE_MANIFEST);
  const std::string site = "call 00:8037 M0X0 returns M0X0  # JSL $7E2000: the work-RAM program returns by RTL";
  const size_t at = near.find(site);
  ASSERT_NE(at, std::string::npos);
  near.replace(at, site.size(), "call 7E:2000 M0X0 returns M0X0  # the work-RAM program returns by RTL");
  Manifest m, far;
  Image image;
  std::string error;
  ASSERT_TRUE(manifest_parse("trace.manifest", near, &m, &error)) << error;
  // The cartridge's manifest has a single 'call' line, so the replaced one must be the only entry;
  // the assertion also guards the access to calls[0].
  ASSERT_EQ(m.calls.size(), 1u);
  // The flag tells the two forms of the line apart: the address is that of the called program, not
  // of the call.
  EXPECT_TRUE(m.calls[0].target);
  std::vector<Manifest*> run = {&m, &far};
  ASSERT_TRUE(image_load(TRACE_CARTRIDGE, &image, &error) && manifest_load(TRACE_FAR_MANIFEST, &far, &error) &&
              import_sites(run, &error))
      << error;
  Trace trace;
  ASSERT_TRUE(trace_keys({&m, &far}, image, &trace, &error)) << error;
  // JSL is four bytes long, so the state after the call at $8037 is $803B, in the M0X0 that the
  // line states. The program in work RAM has no bytes in the image, and the trace goes past it
  // without making a key for it.
  EXPECT_NE(trace.find(context_key(M0X0, 0, 0x803B)), nullptr);
  EXPECT_EQ(trace.find(context_key(M0X0, 0x7E, 0x2000)), nullptr);
}

// The same manifests in the other order, with their entry lines in another order, give the same
// files and the same report.
TEST(Trace, TheOrderOfManifestsAndEntriesChangesNothing) {
  // Both changes are made at once in the second run: the two entry lines trade places and the far
  // manifest comes first.
  const std::string near = read_file(TRACE_MANIFEST), far = read_file(TRACE_FAR_MANIFEST);
  std::string swapped = near;
  const std::string first = "entry 00:8000 M0X0  # the main path\n";
  const std::string second = "entry 00:8120 M0X0  # the routine of two exits, also as an entry of its own\n";
  // Searches for the two lines as one text, so they must stay next to each other in trace.manifest
  // for this test to work.
  const size_t at = swapped.find(first + second);
  ASSERT_NE(at, std::string::npos);
  swapped.replace(at, first.size() + second.size(), second + first);
  TempDir a, b;
  std::string error;
  ASSERT_TRUE(translate(a.path(), near, far, false, &error)) << error;
  ASSERT_TRUE(translate(b.path(), swapped, far, true, &error)) << error;
  // The runs use different directories and give the two entries different line numbers, so the
  // reports can be equal only if they contain neither.
  EXPECT_EQ(read_file(a.path() / "trace-report.txt"), read_file(b.path() / "trace-report.txt"));
  // Counted so that the comparison can't pass on an empty output tree; the check after the loop
  // asks for more than 90 files.
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a.path() / "out")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // The path relative to the first tree finds the matching file in the second one.
    const fs::path rel = fs::relative(entry.path(), a.path() / "out");
    EXPECT_EQ(read_file(entry.path()), read_file(b.path() / "out" / rel)) << rel;
  }
  EXPECT_GT(files, 90u);
  // Checks that the report has real content and isn't merely the same twice. The run holds the
  // keys $8000, $8003, $8005 and $8008; it ends there because the pad byte at $800A separates it
  // from $800B.
  EXPECT_NE(read_file(a.path() / "trace-report.txt").find("run M0X0 00:8000-8008 keys 4\n"), std::string::npos);
}

}  // namespace
}  // namespace recomp
