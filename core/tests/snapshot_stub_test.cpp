// The snapshot file of a core on the real audio instances and bridge, with the stand-ins of the
// music engines that the program links until the engines exist.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "testing/fake_surfaces.h"
#include "testing/temp_dir.h"
#include "testing/test_core.h"

namespace {

TEST(SnapshotOverStandIns, RoundTripsAFileOfTheFullSize) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  fake_surfaces_reset();
  fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8456), fake_nop1, 2);  // where the game resumes
  TempDir dir;
  const std::string slot = dir.file("snapshot-slot-5.scsnap");
  char msg[256];
  core->wram[0x100] = 0x42;
  core->pc = 0x8456;
  std::vector<uint8_t> saved(reinterpret_cast<uint8_t*>(core.get()),
                             reinterpret_cast<uint8_t*>(core.get()) + sizeof(StaticCore));
  ASSERT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
  const std::string file = read_file(slot);
  EXPECT_EQ(file.size(), 1239656u);

  ASSERT_EQ(static_core_reset(core.get(), msg, sizeof msg), 1) << msg;
  ASSERT_EQ(snapshot_load(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::memcmp(core.get(), saved.data(), saved.size()), 0);
  ASSERT_EQ(snapshot_save(core.get(), slot.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(read_file(slot), file);
}

}  // namespace
