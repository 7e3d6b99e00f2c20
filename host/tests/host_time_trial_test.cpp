// time-trial.dat of the host: load, backups of older versions, atomic save and its retries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/clock.h"
#include "platform/file_faults.h"
#include "testing/fault_table.h"
#include "time_trial_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Checks that time-trial.dat is loaded, backed up and replaced without losing the old file or a
// pending run. A load fills the host's store and sets an allowed flag, which the save obeys: after
// a refused load the file may not be replaced. A save writes a temporary, moves it over the
// target, and only then clears the staged run and acknowledges it to the game. The path is held
// twice, as UTF-16 for the host and as fs::path for the checks. Later tests fail each file
// operation in turn and follow the retry delays.
struct HostTimeTrialTest : HostTest {
  std::u16string path = dir.file16(u"time-trial.dat");
  fs::path file = dir.path() / "time-trial.dat";

  // All three steps are needed to look like a finished run: the result in the store, the host's
  // flag that it is unsaved, and the game's own pending mark, which a successful save
  // acknowledges.
  void stage(const TimeTrialResult& r) {
    ASSERT_TRUE(time_trial_stage_result(&host->time_trials, &r));
    host->staged_run = 1;
    game_calls.time_trial_pending = 1;
  }
  // Names in the folder that start with `prefix`.
  std::vector<std::string> files_starting(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }
  std::string v5_file() {
    std::string image(kTimeTrialFileV5Size, '\0');
    // The low half of 0x00A80005 is version 5, found at byte 4 on a little-endian machine. The
    // high half is 168, the record size used in the offset below. The first word is only a
    // placeholder for the tag copied over it.
    const uint32_t header[] = {0, 0x00A80005, 32, 4, 5, 32, 3, 0};
    std::memcpy(&image[0], header, sizeof header);
    std::memcpy(&image[0], "VXTT", 4);
    const TimeTrialResult run = make_lap_run(3, 1, 1, 777, 9);
    // Each pair of indices owns five records of 168 bytes. Indices 3 and 1 skip (3 * 4 + 1) * 5 =
    // 65 records, or 10920 bytes, so the run starts at byte 11120. The load moves it to
    // by_gearbox[3][1][1][0], which has one index more than this layout.
    std::memcpy(&image[200 + (3 * 4 + 1) * 5 * 168], &run, sizeof run);
    return image;
  }
};

TEST_F(HostTimeTrialTest, SaveAndLoad) {
  stage(make_lap_run(12, 3, 1, 640));
  int allowed = 0;
  ASSERT_EQ(host_load_time_trial(host.get(), path.c_str(), &allowed), 1) << "a missing file allows saving";
  EXPECT_EQ(allowed, 1);
  EXPECT_EQ(host->time_trials.by_gearbox[12][3][1][0].total, 640u) << "a missing file keeps the store";

  ASSERT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 1);
  EXPECT_EQ(fs::file_size(file), kTimeTrialFileSize);
  // Success clears everything that marked the run as unsaved, and the game gets exactly one
  // acknowledgement.
  EXPECT_EQ(host_time_trial_needs_save(host.get()), 0);
  EXPECT_EQ(game_calls.acks, 1);
  EXPECT_EQ(host->staged_run, 0);
  EXPECT_TRUE(files_starting("time-trial.dat.tmp-").empty());

  HostPtr other = new_host();
  ASSERT_EQ(host_load_time_trial(other.get(), path.c_str(), &allowed), 1);
  EXPECT_EQ(allowed, 1);
  EXPECT_EQ(std::memcmp(other->time_trials.by_gearbox, host->time_trials.by_gearbox,
                        sizeof host->time_trials.by_gearbox),
            0);
  EXPECT_EQ(other->time_trials.next_run, 2u);
  TimeTrialResult best;
  // -1 leaves an index open: the run stored under 3 and 1 is found without naming either.
  ASSERT_EQ(host_time_trial_query(other.get(), 12, -1, -1, 0, &best), 1);
  EXPECT_EQ(best.total, 640u);
  EXPECT_TRUE(files_starting("time-trial.dat.v").empty()) << "a version-6 file needs no backup";
}

TEST_F(HostTimeTrialTest, LoadRefusalsBlockSaving) {
  // The files fail for different reasons: no bytes at all, 1048577 bytes where 1 MiB is 1048576, a
  // wrong tag, and a version-6 header that ends after 8 bytes. The explicit length of 8 keeps the
  // zero bytes in the string.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"larger than 1 MiB", std::string(1048577, '\0')},
      {"not a time-trial file", std::string(64, 'z')},
      {"version-6 header, short", std::string("VXTT\x06\x00\xA8\x00", 8)},
  };
  stage(make_lap_run(1, 1, 1, 500));
  const TimeTrialStore before = host->time_trials;
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(file, c.bytes));
    // The flag starts at 1, so the check below proves that the load cleared it.
    int allowed = 1;
    EXPECT_EQ(host_load_time_trial(host.get(), path.c_str(), &allowed), 0) << c.what;
    EXPECT_EQ(allowed, 0) << c.what;
    EXPECT_EQ(std::memcmp(&before, &host->time_trials, sizeof before), 0) << c.what;
    // The refused load left the flag at 0, and passing it on is what stops the save from replacing
    // a file the host could not understand.
    EXPECT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 0) << c.what;
    EXPECT_EQ(read_file(file), c.bytes) << c.what << ": the file is kept";
  }
  int allowed = 1;
  EXPECT_EQ(host_load_time_trial(host.get(), u"", &allowed), 0);
  EXPECT_EQ(allowed, 0);
  EXPECT_EQ(host_load_time_trial(host.get(), path.c_str(), nullptr), 0);
  fs::create_directory(dir.path() / "folder.dat");
  EXPECT_EQ(host_load_time_trial(host.get(), dir.file16(u"folder.dat").c_str(), &allowed), 0);
}

TEST_F(HostTimeTrialTest, Version5IsBackedUpThenUpgraded) {
  const std::string old_file = v5_file();
  ASSERT_TRUE(write_file(file, old_file));
  int allowed = 0;
  ASSERT_EQ(host_load_time_trial(host.get(), path.c_str(), &allowed), 1);
  EXPECT_EQ(allowed, 1);
  // The name holds the version, the process id and one more number that the test cannot predict,
  // so the prefix stops before it.
  const std::string prefix = "time-trial.dat.v5-" + std::to_string(platform_process_id()) + "-";
  const std::vector<std::string> backups = files_starting(prefix);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].substr(backups[0].size() - 4), ".bak");
  EXPECT_EQ(read_file(dir.path() / backups[0]), old_file);
  EXPECT_EQ(host->time_trials.by_gearbox[3][1][1][0].total, 777u);
  // The run in the file was made with number 9, so numbering continues at 10 and a new run cannot
  // share a number with a loaded one.
  EXPECT_EQ(host->time_trials.next_run, 10u);
  // Nothing was staged here. The upgrade alone marks the store as unsaved, so the file gets
  // rewritten in the new version.
  EXPECT_EQ(host_time_trial_needs_save(host.get()), 1);

  ASSERT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 1);
  const std::string saved = read_file(file);
  ASSERT_EQ(saved.size(), kTimeTrialFileSize);
  EXPECT_EQ(saved[4], 6);
  EXPECT_EQ(read_file(dir.path() / backups[0]), old_file) << "the backup stays";
}

TEST_F(HostTimeTrialTest, BackupNeverOverwrites) {
  ASSERT_TRUE(write_file(file, v5_file()));
  ASSERT_EQ(time_trial_back_up_file(path.c_str(), 5, 77, 1234), 1);
  const fs::path backup = dir.path() / "time-trial.dat.v5-77-1234.bak";
  EXPECT_EQ(read_file(backup), v5_file());
  // Changing the source first means that an overwritten backup would show different bytes.
  ASSERT_TRUE(write_file(file, "changed"));
  EXPECT_EQ(time_trial_back_up_file(path.c_str(), 5, 77, 1234), 0) << "the name is taken";
  EXPECT_EQ(read_file(backup), v5_file());
  EXPECT_EQ(time_trial_back_up_file(std::u16string(4150, u'a').c_str(), 5, 77, 1234), 0) << "name too long";
}

TEST_F(HostTimeTrialTest, EarlyVersionsAreBackedUpBeforeTheirReplacement) {
  for (uint16_t version : {1, 2}) {
    // The length of 22 is 4 for the tag, 4 zero bytes and 14 for the text. Without it the string
    // would end at the first zero, after "VXTT".
    std::string old_file("VXTT\0\0\0\0old table rows", 22);
    old_file[4] = static_cast<char>(version);
    ASSERT_TRUE(write_file(file, old_file));
    HostPtr h = new_host();
    int allowed = 0;
    ASSERT_EQ(host_load_time_trial(h.get(), path.c_str(), &allowed), 1) << version;
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(host_time_trial_needs_save(h.get()), 1);
    const std::vector<std::string> backups = files_starting("time-trial.dat.v" + std::to_string(version) + "-");
    ASSERT_EQ(backups.size(), 1u) << version;
    EXPECT_EQ(read_file(dir.path() / backups[0]), old_file);
    ASSERT_EQ(host_save_time_trial_file(h.get(), path.c_str(), &allowed), 1);
    EXPECT_EQ(fs::file_size(file), kTimeTrialFileSize);
    EXPECT_EQ(read_file(dir.path() / backups[0]), old_file);
  }
}

TEST_F(HostTimeTrialTest, FailedSaveKeepsTheOldFile) {
  int allowed = 1;
  stage(make_lap_run(0, 0, 0, 450));
  EXPECT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 1);
  const std::string saved = read_file(file);
  stage(make_lap_run(0, 0, 0, 440));

  // The temporary cannot be created.
  const fs::path temp = dir.path() / ("time-trial.dat.tmp-" + std::to_string(platform_process_id()));
  // The temporary's name is fixed for a process, so a folder of that name is enough to stop its
  // creation.
  ASSERT_TRUE(fs::create_directory(temp));
  EXPECT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 0);
  EXPECT_EQ(read_file(file), saved);
  fs::remove(temp);

  // A folder at the target: the replace fails, the temporary is removed, the run stays pending.
  const std::u16string folder = dir.file16(u"folder.dat");
  ASSERT_TRUE(fs::create_directory(dir.path() / "folder.dat"));
  ASSERT_TRUE(write_file(dir.path() / "folder.dat" / "inside", "keep"));
  EXPECT_EQ(host_save_time_trial_file(host.get(), folder.c_str(), &allowed), 0);
  EXPECT_EQ(read_file(dir.path() / "folder.dat" / "inside"), "keep");
  EXPECT_TRUE(files_starting("folder.dat.tmp-").empty());
  EXPECT_EQ(host_time_trial_needs_save(host.get()), 1);
  EXPECT_EQ(host->staged_run, 1);
  // The one acknowledgement belongs to the first save. A failed save must not send another, or the
  // game would drop a run that is not on disk.
  EXPECT_EQ(game_calls.acks, 1);

  allowed = 0;
  EXPECT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 0) << "saving blocked";
  EXPECT_EQ(read_file(file), saved);
}

// Every file operation of a save failed in turn: the save fails, the old file stays byte for
// byte, no temporary is left, the run stays pending, and the next save writes it.
TEST_F(HostTimeTrialTest, EveryFailurePointOfASaveKeepsTheOldFile) {
  int allowed = 1;
  stage(make_lap_run(0, 0, 0, 450));
  ASSERT_EQ(host_save_time_trial_file(host.get(), path.c_str(), &allowed), 1);
  const std::string old_file = read_file(file);
  // Builds the same starting point for each fault: a new host that has loaded the old file and
  // holds one unsaved, faster run.
  const auto staged_host = [&] {
    HostPtr h = new_host();
    int ok = 0;
    EXPECT_EQ(host_load_time_trial(h.get(), path.c_str(), &ok), 1);
    const TimeTrialResult run = make_lap_run(0, 0, 0, 440);
    EXPECT_TRUE(time_trial_stage_result(&h->time_trials, &run));
    h->staged_run = 1;
    game_calls.time_trial_pending = 1;
    return h;
  };
  std::string new_file;
  // A run without faults lists the operations that can fail. The load inside it adds none, so all
  // six belong to the save.
  const std::vector<FaultPoint> points = fault_points_of([&] {
    HostPtr h = staged_host();
    EXPECT_EQ(host_save_time_trial_file(h.get(), path.c_str(), &allowed), 1);
    new_file = read_file(file);
  });
  // If the two files were equal, the checks below could not tell a kept file from a replaced one.
  ASSERT_TRUE(new_file != old_file);
  ASSERT_EQ(points.size(), 6u) << "open, write, two flushes, commit, replace";
  for (const FaultPoint& fault : points) {
    SCOPED_TRACE(fault_label(fault));
    ASSERT_TRUE(write_file(file, old_file));
    // The host is prepared before the fault is armed, so the fault can only strike the save.
    HostPtr h = staged_host();
    with_fault(fault, [&] { EXPECT_EQ(host_save_time_trial_file(h.get(), path.c_str(), &allowed), 0); });
    EXPECT_TRUE(read_file(file) == old_file);
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"time-trial.dat"});
    EXPECT_EQ(host_time_trial_needs_save(h.get()), 1);
    // The same host is used again without staging anything, which proves that the failed save did
    // not lose the run.
    EXPECT_EQ(host_save_time_trial_file(h.get(), path.c_str(), &allowed), 1);
    EXPECT_TRUE(read_file(file) == new_file);
  }
}

// The backup that a load of version 5, 2 or 1 makes, failed at each of its operations: the
// load refuses saving, the old file stays, no partial backup is left, and the next load backs
// it up and lets the upgraded store be saved.
TEST_F(HostTimeTrialTest, EveryFailurePointOfAnOlderVersionsBackupKeepsTheOldFile) {
  for (const int version : {5, 2, 1}) {
    std::string bytes = version == 5 ? v5_file() : std::string("VXTT\0\0\0\0old table rows", 22);
    bytes[4] = static_cast<char>(version);
    SCOPED_TRACE("version " + std::to_string(version));
    // One expected value serves for both the result and the flag, since a load that cannot make
    // its backup must also forbid saving.
    const auto load = [&](int expected) {
      HostPtr h = new_host();
      int ok = 1;
      EXPECT_EQ(host_load_time_trial(h.get(), path.c_str(), &ok), expected);
      EXPECT_EQ(ok, expected);
      return h;
    };
    ASSERT_TRUE(write_file(file, bytes));
    const std::vector<FaultPoint> points = fault_points_of([&] { load(1); });
    ASSERT_EQ(points.size(), 2u) << "copy, commit";
    for (const FaultPoint& fault : points) {
      SCOPED_TRACE(fault_label(fault));
      // Backups from earlier loads are removed, so the folder check after the fault would notice a
      // partial one.
      for (const std::string& name : folder_names(dir.path()))
        if (name != "time-trial.dat") fs::remove(dir.path() / name);
      with_fault(fault, [&] { load(0); });
      EXPECT_EQ(read_file(file), bytes);
      EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"time-trial.dat"});
      HostPtr h = load(1);
      EXPECT_EQ(files_starting("time-trial.dat.v").size(), 1u);
      int allowed = 1;
      EXPECT_EQ(host_save_time_trial_file(h.get(), path.c_str(), &allowed), 1);
      EXPECT_EQ(read_file(file).size(), kTimeTrialFileSize);
      // The save has just replaced the file with version 6, so the old bytes go back for the next
      // fault.
      ASSERT_TRUE(write_file(file, bytes));
    }
  }
}

TEST_F(HostTimeTrialTest, FailingSaveIsRetriedWithBackOff) {
  TimeTrialSaveRetry retry = {};
  int allowed = 1;
  const std::u16string folder = dir.file16(u"blocked.dat");
  ASSERT_TRUE(fs::create_directory(dir.path() / "blocked.dat"));
  stage(make_lap_run(0, 0, 0, 450));

  // Ten seconds of frames: an attempt only when one is due, the store still unsaved throughout.
  std::vector<uint64_t> attempts;
  // Steps of 16 ms stand for frames, so an attempt happens on the first frame at or after its due
  // time.
  for (uint64_t now = 0; now < 10000; now += 16) {
    if (time_trial_save_due(&retry, now)) {
      attempts.push_back(now);
      time_trial_save_note(&retry, host_save_time_trial_file(host.get(), folder.c_str(), &allowed), now);
    }
    ASSERT_EQ(host_time_trial_needs_save(host.get()), 1);
  }
  // The delay doubles after each failure and counts from the attempt itself. The failure at 0
  // waits 1000 ms, and the next frame is 1008. Then 1008 + 2000 = 3008 and 3008 + 4000 = 7008. The
  // fourth failure waits 8000 ms, until 15008, past the end of the loop.
  const std::vector<uint64_t> expected = {0, 1008, 3008, 7008};
  EXPECT_EQ(attempts, expected);
  EXPECT_EQ(retry.failures, 4u);

  fs::remove(dir.path() / "blocked.dat");
  // Removing the obstacle does not shorten the wait: one millisecond before 15008 the save is
  // still not due.
  EXPECT_FALSE(time_trial_save_due(&retry, 15007));
  ASSERT_TRUE(time_trial_save_due(&retry, 15008));
  time_trial_save_note(&retry, host_save_time_trial_file(host.get(), folder.c_str(), &allowed), 15008);
  EXPECT_EQ(retry.failures, 0u);
  // Success resets the count and the wait, so the next save may start at once.
  EXPECT_TRUE(time_trial_save_due(&retry, 15009));
  EXPECT_EQ(host_time_trial_needs_save(host.get()), 0);
  EXPECT_EQ(game_calls.acks, 1);

  // Ten doublings from 1000 ms would make the last delay 512000 ms. All calls pass the same time,
  // so the result shows one capped delay and not a sum.
  for (int i = 0; i < 10; ++i) time_trial_save_note(&retry, 0, 100000);
  EXPECT_EQ(retry.next_attempt_ms, 100000 + kTimeTrialRetryMaxMs) << "the delay is capped";
}

}  // namespace
