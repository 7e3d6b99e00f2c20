/*
 * Runs the file routines against real files in a temporary folder, and reads the results back to
 * see what is on the disk, not just what was returned. The first tests cover opening, replacing,
 * copying, removing and folders through both path encodings. The later ones arm fault points to
 * fail one chosen step and check that the old contents survive. The fault counters are shared by
 * the whole process, so these tests reset them before each arming and once more when done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "testing/temp_dir.h"

namespace {

// Writes `bytes` through the platform's open and commit routines.
bool write_committed(const std::string& path, const std::string& bytes) {
  FILE* f = platform_fopen_utf8(path.c_str(), "wb");
  if (!f) return false;
  // Plain fwrite does not pass the write fault point, so this helper adds to the open, flush and
  // commit counts but not to the write count.
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool committed = platform_file_commit(f) == 1;
  // fclose stands first so that the stream is closed even when the write or the commit failed.
  return std::fclose(f) == 0 && wrote && committed;
}

TEST(PlatformFiles, OpenWriteCommitAndReadBackByUtf8AndUtf16Path) {
  TempDir dir;
  // The letters take two UTF-8 bytes each and the euro sign three, so the path conversion is tried
  // on both lengths.
  const std::string name = "d\xC3\xA9j\xC3\xA0-\xE2\x82\xAC.bin";  // non-ASCII name
  const std::string path = dir.file(name);
  ASSERT_TRUE(write_committed(path, "payload"));

  char16_t wide[kPlatformPathMax + 1];
  ASSERT_EQ(utf8_to_utf16(path.c_str(), wide, kPlatformPathMax + 1, nullptr), 1);
  FILE* f = platform_fopen_utf16(wide, "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  // Asks for 16 bytes and gets the 7 of "payload"; the zeroed rest of `buf` ends the string for
  // the comparison below.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 7u);
  std::fclose(f);
  EXPECT_STREQ(buf, "payload");
  EXPECT_EQ(platform_path_exists_utf16(wide), 1);
}

TEST(PlatformFiles, OpenFailures) {
  TempDir dir;
  EXPECT_EQ(platform_fopen_utf8(nullptr, "rb"), nullptr);
  EXPECT_EQ(platform_fopen_utf8(dir.file("missing").c_str(), "rb"), nullptr);
  // A high surrogate with no low one after it: the path conversion fails under POSIX, and no file
  // is created although the mode is "wb".
  const char16_t bad[] = {u'a', char16_t(0xD800), 0};
  EXPECT_EQ(platform_fopen_utf16(bad, "wb"), nullptr);
  EXPECT_EQ(platform_file_commit(nullptr), 0);
}

TEST(PlatformFiles, ReplaceMovesTheNewFileOverTheOld) {
  TempDir dir;
  const std::string target = dir.file("slot.dat");
  const std::string temp = dir.file("slot.dat.tmp");
  ASSERT_TRUE(write_committed(target, "old"));
  ASSERT_TRUE(write_committed(temp, "new contents"));
  EXPECT_EQ(platform_replace_utf8(temp.c_str(), target.c_str()), 1);
  EXPECT_EQ(read_file(target), "new contents");
  // The replace is a move, so the temporary name is gone afterwards.
  EXPECT_EQ(platform_path_exists_utf8(temp.c_str()), 0);
}

TEST(PlatformFiles, ReplaceCreatesAMissingTargetByUtf16Path) {
  TempDir dir;
  const std::u16string temp = dir.file16(u"n\u00E9w.tmp");
  const std::u16string target = dir.file16(u"n\u00E9w.dat");
  char temp8[kPlatformPathMax * 3];
  ASSERT_EQ(utf16_to_utf8(temp.c_str(), temp8, sizeof temp8, nullptr), 1);
  ASSERT_TRUE(write_committed(temp8, "x"));
  // A target that does not exist yet is no error: the first save of a file takes the same route as
  // later ones.
  EXPECT_EQ(platform_replace_utf16(temp.c_str(), target.c_str()), 1);
  EXPECT_EQ(platform_path_exists_utf16(target.c_str()), 1);
  EXPECT_EQ(platform_path_exists_utf16(temp.c_str()), 0);
}

TEST(PlatformFiles, FailedReplaceLeavesTheOldFile) {
  TempDir dir;
  const std::string target = dir.file("keep.dat");
  ASSERT_TRUE(write_committed(target, "precious"));
  // A missing source cannot replace anything.
  EXPECT_EQ(platform_replace_utf8(dir.file("nothing.tmp").c_str(), target.c_str()), 0);
  EXPECT_EQ(read_file(target), "precious");
  // A folder at the target path is never replaced.
  const std::string folder = dir.file("folder");
  ASSERT_EQ(platform_make_directory_utf8(folder.c_str()), 1);
  const std::string temp = dir.file("folder.tmp");
  ASSERT_TRUE(write_committed(temp, "new"));
  EXPECT_EQ(platform_replace_utf8(temp.c_str(), folder.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The refused source stays in place with its contents, so a failed replace loses neither side.
  EXPECT_EQ(read_file(temp), "new");
}

TEST(PlatformFiles, CopyNeverOverwrites) {
  TempDir dir;
  const std::string from = dir.file("a.dat");
  const std::string to = dir.file("a.bak");
  // 200,000 bytes are more than three 65,536-byte buffers of the POSIX copy (196,608), so its loop
  // has to run a fourth, partly filled round.
  ASSERT_TRUE(write_committed(from, std::string(200000, 'z')));
  EXPECT_EQ(platform_copy_no_overwrite_utf8(from.c_str(), to.c_str()), 1);
  EXPECT_EQ(read_file(to), std::string(200000, 'z'));
  // The source now differs from the copy, so an overwrite would show in the comparison below.
  ASSERT_TRUE(write_committed(from, "changed"));
  EXPECT_EQ(platform_copy_no_overwrite_utf8(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(read_file(to), std::string(200000, 'z'));
  EXPECT_EQ(platform_copy_no_overwrite_utf8(dir.file("missing").c_str(), dir.file("b").c_str()), 0);
  // A missing source must not leave an empty target behind.
  EXPECT_EQ(platform_path_exists_utf8(dir.file("b").c_str()), 0);
}

TEST(PlatformFiles, RemoveAndMakeDirectory) {
  TempDir dir;
  const std::string file = dir.file("gone.txt");
  ASSERT_TRUE(write_committed(file, "x"));
  EXPECT_EQ(platform_remove_utf8(file.c_str()), 1);
  EXPECT_EQ(platform_path_exists_utf8(file.c_str()), 0);
  // Removing a file that is not there is reported as a failure, not as already done.
  EXPECT_EQ(platform_remove_utf8(file.c_str()), 0);

  const std::u16string folder = dir.file16(u"Saves");
  EXPECT_EQ(platform_make_directory_utf16(folder.c_str()), 1);
  EXPECT_EQ(platform_make_directory_utf16(folder.c_str()), 1);  // already there
  EXPECT_EQ(platform_remove_utf16(folder.c_str()), 0);          // folders are not files
  // A file in the way is not a folder.
  ASSERT_TRUE(write_committed(dir.file("Data"), "x"));
  // The name is taken, but by a file, so the call must not pass it off as an existing folder.
  EXPECT_EQ(platform_make_directory_utf8(dir.file("Data").c_str()), 0);
}

// The durable replace: every step's fault fails the whole write and leaves the old file.
TEST(PlatformFiles, WriteReplaceKeepsTheOldFileWhenAnyStepFails) {
  TempDir dir;
  const std::u16string target = dir.file16(u"settings.ini"), temp = dir.file16(u"settings.ini.tmp");
  ASSERT_TRUE(write_committed(dir.file("settings.ini"), "old"));
  // The points stand in the order in which one durable write reaches them: the temporary file is
  // opened, written, flushed and committed, then moved over the target.
  for (int point : {kFileFaultOpen, kFileFaultWrite, kFileFaultFlush, kFileFaultCommit, kFileFaultReplace}) {
    SCOPED_TRACE(file_faults_name(point));
    // The counts must start at zero, because the setup and the earlier rounds have passed the same
    // points; otherwise arming call 1 would hit nothing.
    file_faults_reset();
    file_faults_arm(point, 1);
    // A failed round may leave its temporary file behind; the next one opens it with "wb", which
    // empties it.
    EXPECT_EQ(platform_write_replace_utf16(target.c_str(), temp.c_str(), "new bytes", 9), 0);
    EXPECT_EQ(read_file(dir.path() / "settings.ini"), "old");
  }
  file_faults_reset();
  EXPECT_EQ(platform_write_replace_utf16(target.c_str(), temp.c_str(), "new bytes", 9), 1);
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), "new bytes");
  EXPECT_EQ(platform_path_exists_utf16(temp.c_str()), 0);
  // Empty data is valid and gives an empty file, unlike the null path below.
  EXPECT_EQ(platform_write_replace_utf8(dir.file("a.dat").c_str(), dir.file("a.dat.tmp").c_str(), "", 0), 1);
  EXPECT_EQ(read_file(dir.path() / "a.dat"), "");
  EXPECT_EQ(platform_write_replace_utf8(nullptr, dir.file("x").c_str(), "x", 1), 0);

  // A read-only file is not replaced.
  namespace fs = std::filesystem;
  // Takes the write permission from everyone; the POSIX backend looks at the owner's bit.
  fs::permissions(dir.path() / "settings.ini", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(platform_write_replace_utf16(target.c_str(), temp.c_str(), "newer", 5), 0);
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), "new bytes");
  // With the owner's permission back, the same call succeeds, which shows that the permission was
  // what stopped it.
  fs::permissions(dir.path() / "settings.ini", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(platform_write_replace_utf16(target.c_str(), temp.c_str(), "newer", 5), 1);
}

// An armed point fails only its own call, does nothing of what the call would have done, and
// the same call succeeds once disarmed.
TEST(FileFaults, TheArmedCallFailsAndChangesNothing) {
  TempDir dir;
  const std::string a = dir.file("a"), b = dir.file("b");
  ASSERT_TRUE(write_committed(a, "old a"));
  ASSERT_TRUE(write_committed(b, "old b"));
  // Pairs a fault point with a call that passes it exactly once, so the number armed is the number
  // of the call.
  struct Case {
    int point;
    std::function<int()> call;
  } cases[] = {
      {kFileFaultOpen, [&] { FILE* f = platform_fopen_utf8(dir.file("c").c_str(), "wb"); return f ? std::fclose(f) == 0 : 0; }},
      {kFileFaultReplace, [&] { return platform_replace_utf8(a.c_str(), b.c_str()); }},
      {kFileFaultCopy, [&] { return platform_copy_no_overwrite_utf8(a.c_str(), dir.file("c").c_str()); }},
      {kFileFaultRemove, [&] { return platform_remove_utf8(a.c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(file_faults_name(c.point));
    file_faults_reset();
    // Armed for the second call while only one is made, so the first must go through untouched.
    file_faults_arm(c.point, 2);
    FILE* other = platform_fopen_utf8(dir.file("other").c_str(), "rb");  // reading is never counted
    if (other) std::fclose(other);
    EXPECT_EQ(file_faults_calls(c.point), 0u);
    EXPECT_EQ(c.call(), 1) << "the first call";
    // Disarms before the files are rebuilt: the first call used up number 1, so the next open for
    // writing would be number 2 and fail in the open case.
    file_faults_reset();
    // The successful call has changed the files (the replace moved `a` over `b`, the remove
    // deleted `a`), so both are written afresh.
    ASSERT_TRUE(write_committed(a, "old a"));
    ASSERT_TRUE(write_committed(b, "old b"));
    // The open and copy cases have created "c". It has to go, as the copy refuses an existing
    // target and the check below expects none.
    std::filesystem::remove(dir.path() / "c");
    // Rebuilding the files counted two more opens, so the counts go back to zero before call 1 is
    // armed.
    file_faults_reset();
    file_faults_arm(c.point, 1);
    EXPECT_EQ(c.call(), 0);
    // A call that fails by its fault is still counted.
    EXPECT_EQ(file_faults_calls(c.point), 1u);
    EXPECT_EQ(read_file(a), "old a");
    EXPECT_EQ(read_file(b), "old b");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c"));
    file_faults_reset();
  }
  // A failed write writes half its bytes; a failed flush or commit fails the commit.
  const struct {
    int point;
    // The results expected from the write and from the commit after it. A faulted write leaves the
    // stream usable, so its commit still succeeds.
    int write_ok, commit_ok;
  } stream_cases[] = {{kFileFaultWrite, 0, 1}, {kFileFaultFlush, 1, 0}, {kFileFaultCommit, 1, 0}};
  for (const auto& c : stream_cases) {
    SCOPED_TRACE(file_faults_name(c.point));
    file_faults_reset();
    file_faults_arm(c.point, 1);
    FILE* f = platform_fopen_utf8(dir.file("s").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platform_file_write(f, "abcdef", 6), c.write_ok);
    EXPECT_EQ(platform_file_commit(f), c.commit_ok);
    // The armed flush was call 1, made by the commit. The close makes call 2, which passes and
    // sends out the bytes still buffered.
    EXPECT_EQ(platform_file_close(f), 1);
    // Only the write fault shortens the file, to 3 of 6 bytes; after a failed flush or commit the
    // close still delivers all six.
    EXPECT_EQ(read_file(dir.path() / "s"), c.write_ok ? "abcdef" : "abc");
  }
  file_faults_reset();
}

}  // namespace
