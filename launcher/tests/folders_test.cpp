// Folders beside the program on a real file system: creating a folder tree, also under an
// extended-length prefix, and finding the cartridge image in the Rom folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/startup.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory, builds wide paths below it and then calls the folder
// creator or the image search. Results are judged by the returned 1 or 0, by what is on disk and
// by the output buffer. Files hold a single byte, so only names and kinds matter here, not
// content.
class Folders : public ::testing::Test {
 protected:
  std::wstring at(const std::wstring& name) const { return dir.path().wstring() + L"\\" + name; }
  void touch(const std::wstring& name) const { ASSERT_TRUE(write_file(fs::path(at(name)), "x")); }
  TempDir dir;
};

TEST_F(Folders, EnsureDirectoryTreeCreatesEveryMissingFolder) {
  EXPECT_EQ(ensure_directory_tree(at(L"a\\b\\c").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  EXPECT_EQ(ensure_directory_tree(at(L"a\\b\\c").c_str()), 1) << "already there";
  EXPECT_EQ(ensure_directory_tree(at(L"d/e/").c_str()), 1) << "forward separators, trailing separator";
  EXPECT_TRUE(fs::is_directory(dir.path() / "d" / "e"));

  touch(L"file");
  EXPECT_EQ(ensure_directory_tree(at(L"file").c_str()), 0) << "a file at the end";
  EXPECT_EQ(ensure_directory_tree(at(L"file\\below").c_str()), 0) << "a file on the way";
  EXPECT_EQ(ensure_directory_tree(nullptr), 0);
  EXPECT_EQ(ensure_directory_tree(L""), 0);
}

TEST_F(Folders, EnsureDirectoryTreeSkipsTheExtendedPrefixRoot) {
  const std::wstring extended = L"\\\\?\\" + at(L"x\\y");
  EXPECT_EQ(ensure_directory_tree(extended.c_str()), 1);
  EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y"));
}

TEST_F(Folders, FindRomInFolderTakesTheFirstNameWithoutCase) {
  // A folder named 0.sfc and a file named 0.txt both sort ahead of the images, so a search that
  // ignored the entry's kind or extension would return one of them. b.SFC is made before A.sfc, so
  // the order of creation cannot decide either.
  fs::create_directories(dir.path() / "Rom" / "0.sfc");
  touch(L"Rom\\b.SFC");
  touch(L"Rom\\A.sfc");
  touch(L"Rom\\0.txt");
  wchar_t out[4096] = L"old";
  EXPECT_EQ(find_rom_in_folder(at(L"Rom").c_str(), out, 4096), 1);
  EXPECT_EQ(std::wstring(out), at(L"Rom\\A.sfc"));
  // A trailing separator must not be doubled: the result has to match the one found without it.
  const std::wstring with_separator = at(L"Rom\\");
  EXPECT_EQ(find_rom_in_folder(with_separator.c_str(), out, 4096), 1);
  EXPECT_EQ(std::wstring(out), at(L"Rom\\A.sfc"));
}

TEST_F(Folders, FindRomInFolderWithoutAnImage) {
  fs::create_directories(dir.path() / "Rom" / "only.sfc");
  wchar_t out[16] = L"old";
  EXPECT_EQ(find_rom_in_folder(at(L"Rom").c_str(), out, 16), 0);
  EXPECT_EQ(out[0], L'\0') << "emptied";
  EXPECT_EQ(find_rom_in_folder(at(L"Missing").c_str(), out, 16), 0);
  // The earlier searches emptied the buffer, so it is refilled to show that a refused call differs
  // from an unsuccessful search.
  wcscpy(out, L"old");
  EXPECT_EQ(find_rom_in_folder(L"", out, 16), 0);
  EXPECT_EQ(std::wstring(out), L"old") << "bad arguments leave the output";
  EXPECT_EQ(find_rom_in_folder(nullptr, out, 16), 0);
  EXPECT_EQ(find_rom_in_folder(at(L"Rom").c_str(), nullptr, 16), 0);
  EXPECT_EQ(find_rom_in_folder(at(L"Rom").c_str(), out, 0), 0);

  // A path cut by the capacity names nothing that exists.
  touch(L"a.sfc");
  // Capacity counts the terminator: 16 leaves 15 characters of the longer temporary path, and they
  // stay in the buffer although the result is 0.
  EXPECT_EQ(find_rom_in_folder(dir.path().wstring().c_str(), out, 16), 0);
  EXPECT_EQ(wcslen(out), 15u);
}

}  // namespace
