// The static-core diagnostic log, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/apu_bridge.h"
#include "core/failure.h"
#include "core/static_core_api.h"
#include "game_host_fixture.h"
#include "host/diagnostic_log.h"
#include "platform/file_faults.h"
#include "testing/fault_table.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// Sixteen upper-case digits with leading zeros, so 255 gives 00000000000000FF.
std::string hex16(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
  return text;
}

// Each test gets its own log path in the fixture's folder and compares the whole file with text
// built from the live host and core.
struct DiagnosticLogTest : HostFixture {
  std::string path = dir.file("Static-Core-Failure.txt");

  // The log as the host's state says it must read, with the given tail.
  std::string expected(const std::string& screenshot, const std::string& cpu, const std::string& tail) {
    // The counters are read when this is called, so a test must not run or reset the host between
    // writing the log and comparing it.
    SmpRegisters smp;
    core_get_smp_registers(core(), &smp);
    AudioStatusRecord audio = {};
    // Cleared again on failure, so a partly filled record cannot leak into the expected text.
    if (!apu_get_status(core(), &audio)) audio = {};
    char smp_pc[8];
    std::snprintf(smp_pc, sizeof smp_pc, "%04X", smp.pc);
    return "Vantorix Static Recomp - Screenshot Static-Core Log\r\n"
           "screenshot=" + screenshot + "\r\n"
           "frame=" + std::to_string(host_frame_number(host)) + "\r\n"
           "instructions=" + std::to_string(core_instruction_count(core())) + "\r\n"
           "cpu=" + cpu + "\r\n"
           "smp_pc=" + smp_pc + "\r\n"
           "smp_instructions=" + std::to_string(smp.instructions) + "\r\n"
           "audio_pcm_frames=" + std::to_string(audio.frames_produced) + "\r\n"
           "audio_unknown_frames=" + std::to_string(audio.unknown_frames) + "\r\n"
           "audio_hash=" + hex16(audio.output_hash) + "\r\n"
           "audio_aot_failed=" + std::to_string(audio.smp_failed) + "\r\n" + tail;
  }
  std::string written() const { return read_file(u8p(path)); }
};

TEST_F(DiagnosticLogTest, ACoreThatNeverFailedHasEmptyFrontierAndReason) {
  ASSERT_EQ(run(3), 1);
  // Decimal on purpose of the check below: 15 must appear as 0F and 33108 as 8154, both padded
  // upper-case hex.
  core()->pb = 15;
  core()->pc = 33108;
  // Filled beforehand so the test can see that success clears the text.
  char reason[64] = "old";
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), "shot-0001.bmp", reason, sizeof reason), 1);
  EXPECT_STREQ(reason, "");
  EXPECT_EQ(written(), expected("shot-0001.bmp", "0F:8154", "failed=0\r\nfrontier=\r\nreason=\r\n"));
  // `expected` reads the same counters as the log, so these two checks pin values it could not
  // catch: the frame count is literally 3 and the audio count is not zero.
  EXPECT_NE(written().find("\r\nframe=3\r\n"), std::string::npos);
  EXPECT_EQ(written().find("\r\naudio_pcm_frames=0\r\n"), std::string::npos) << "the game's audio ran";
}

TEST_F(DiagnosticLogTest, ARecordedFailureGivesItsFrontierAndReasonWithoutAScreenshotName) {
  ASSERT_EQ(run(1), 1);
  core()->pb = 0x07;
  core()->pc = 0x8001;
  // With a null label the frontier must come from the program bank and counter set above, 07:8001.
  core_fail(core(), "Address is outside the generated surface.", nullptr);
  // A null screenshot name must give an empty field, and a null reason buffer must be accepted.
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(written(), expected("", "07:8001",
                                "failed=1\r\nfrontier=07:8001\r\nreason=Address is outside the generated surface.\r\n"));
  // A fixed label and a frame that ended without a recorded failure.
  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  // A label given with the failure takes the place of the address in the frontier, while the `cpu`
  // field still shows the address.
  core_fail(core(), "Imported music transaction failed.", "STATIC-MUSIC");
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), "", nullptr, 0), 1);
  EXPECT_EQ(written(), expected("", "00:8000",
                                "failed=1\r\nfrontier=STATIC-MUSIC\r\nreason=Imported music transaction failed.\r\n"));
}

TEST_F(DiagnosticLogTest, AStoppedFrameIsLoggedAsAFailure) {
  // The hook asks to stop at the first instruction event, so the frame ends with the core still at
  // 00:8000 and no call to `core_fail` from the test.
  core_set_event_hook(
      core(), [](void*, const CoreEvent*) { return 1; }, nullptr, kEventMaskInstruction);
  ASSERT_EQ(run(1), 0);
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(written(),
            expected("", "00:8000",
                     "failed=1\r\nfrontier=00:8000\r\nreason=Frame run stopped at the event hook's request.\r\n"));
}

TEST_F(DiagnosticLogTest, WithoutAnAudioStatusTheFourAudioValuesAreZero) {
  ASSERT_EQ(run(2), 1);
  // Released after two frames, so zeros in the log come from the lost status and not from a core
  // that never ran.
  apu_release(core());
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), nullptr, nullptr, 0), 1);
  const std::string text = written();
  EXPECT_EQ(text, expected("", "00:8000", "failed=0\r\nfrontier=\r\nreason=\r\n"));
  // Spelled out because `expected` falls back to zeros in the same way and would not notice a
  // wrong fallback by itself.
  EXPECT_NE(text.find("\r\naudio_pcm_frames=0\r\naudio_unknown_frames=0\r\naudio_hash=0000000000000000\r\n"
                      "audio_aot_failed=0\r\n"),
            std::string::npos);
}

TEST_F(DiagnosticLogTest, AnExistingFileIsReplaced) {
  // Longer than the log, so writing over it without cutting it would leave a tail of x behind.
  ASSERT_TRUE(write_file(u8p(path), std::string(4000, 'x')));
  ASSERT_EQ(host_write_diagnostic_log(host, path.c_str(), nullptr, nullptr, 0), 1);
  EXPECT_EQ(written(), expected("", "00:8000", "failed=0\r\nfrontier=\r\nreason=\r\n"));
}

TEST_F(DiagnosticLogTest, AFileThatCannotBeOpenedHasItsOwnText) {
  char reason[64] = "old";
  // The parent folder does not exist, so the failure comes at the open.
  EXPECT_EQ(host_write_diagnostic_log(host, dir.file("Missing/log.txt").c_str(), nullptr, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "The diagnostic log could not be opened.");
  // A folder at the path is written beside and cannot be replaced.
  const std::string folder = dir.file("Logs");
  fs::create_directory(u8p(folder));
  // Here the temporary beside the path can be opened, and the failure comes later, when it should
  // replace the folder. The checks below make sure that the folder stays and the temporary is
  // gone.
  EXPECT_EQ(host_write_diagnostic_log(host, folder.c_str(), nullptr, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "The diagnostic log could not be written.");
  EXPECT_TRUE(fs::is_directory(u8p(folder)));
  EXPECT_FALSE(fs::exists(u8p(folder + ".writing")));
  // Without a host or a path nothing is written, not even a text.
  std::snprintf(reason, sizeof reason, "old");
  EXPECT_EQ(host_write_diagnostic_log(nullptr, path.c_str(), nullptr, reason, sizeof reason), 0);
  EXPECT_EQ(host_write_diagnostic_log(host, nullptr, nullptr, reason, sizeof reason), 0);
  EXPECT_EQ(host_write_diagnostic_log(host, "", nullptr, reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "old");
  EXPECT_FALSE(fs::exists(u8p(path)));
}

// Every file operation of the write failed in turn: the call fails with its text, a log already
// at the path stays byte for byte, no temporary is left, and the next write succeeds.
TEST_F(DiagnosticLogTest, EveryFailurePointKeepsTheOldLog) {
  ASSERT_EQ(run(2), 1);
  const std::string old_log(300, 'o');
  ASSERT_TRUE(write_file(u8p(path), old_log));
  char reason[64];
  std::string new_log;
  // This pass runs without a fault. It lists the file operations the write goes through and keeps
  // its output as the reference for the later writes.
  const std::vector<FaultPoint> points = fault_points_of([&] {
    EXPECT_EQ(host_write_diagnostic_log(host, path.c_str(), "shot.bmp", reason, sizeof reason), 1);
    new_log = written();
  });
  // An exact count makes the test fail when a file operation is added or dropped, so the list
  // above cannot shrink unnoticed.
  ASSERT_EQ(points.size(), 6u) << "open, write, two flushes, commit, replace";
  for (const FaultPoint& fault : points) {
    SCOPED_TRACE(fault_label(fault));
    // The previous round ended with a successful write, so the old log has to be put back.
    ASSERT_TRUE(write_file(u8p(path), old_log));
    with_fault(fault, [&] {
      EXPECT_EQ(host_write_diagnostic_log(host, path.c_str(), "shot.bmp", reason, sizeof reason), 0);
    });
    // Only a fault at the open has its own text. The other five points share the second one.
    EXPECT_STREQ(reason, fault.point == kFileFaultOpen ? "The diagnostic log could not be opened."
                                                       : "The diagnostic log could not be written.");
    EXPECT_EQ(written(), old_log);
    // Comparing the full list of names catches a leftover temporary whatever it is called.
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"Static-Core-Failure.txt"});
    // Outside `with_fault`, to show that the failed attempt leaves nothing that blocks the next
    // one.
    EXPECT_EQ(host_write_diagnostic_log(host, path.c_str(), "shot.bmp", reason, sizeof reason), 1);
    EXPECT_EQ(written(), new_log);
  }
}

}  // namespace
