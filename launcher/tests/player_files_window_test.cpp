// The player files as a player meets them: each file damaged, missing or read-only beside a good
// other file, a game installed over it, played, and closed. What is on disk afterwards, and what
// the player was told at the install and at the exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "host/host_player_files.h"
#include "edition/music_player.h"
#include "host/player_files.h"

namespace {

namespace fs = std::filesystem;
using harness::message_boxes;

std::vector<fs::path> copies_of(const fs::path& file) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(file.filename().string() + ".damaged-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

bool valid_file(const fs::path& file, bool player) {
  const std::string bytes = read_file(file);
  return player ? player_settings_valid(bytes.data(), bytes.size()) == 1
                : music_state_valid(bytes.data(), bytes.size()) == 1;
}

class PlayerFilesWindow : public GameWindowTest {
 protected:
  // A game played for a few frames, then the window closed: the boxes of its install (before
  // the close) and of its exit.
  void play_and_close(std::vector<harness::MessageBoxCall>* at_install, std::vector<harness::MessageBoxCall>* at_exit,
                      void (*change)()) {
    start_with();
    harness::clear_message_boxes();
    load_and_play();
    *at_install = message_boxes();
    harness::clear_message_boxes();
    if (change) change();
    // Frames after the change, so that a background save sees it.
    const uint64_t changed_at = host_frame_number(current_host);
    ASSERT_TRUE(harness::run_until([changed_at] { return host_frame_number(current_host) >= changed_at + 10; }, 5000));
    harness::click_close_box(g_main_window);
    harness::pump();
    *at_exit = message_boxes();
    TearDown();
    SetUp();
  }
};

enum Kind { kDamaged, kMissing, kReadOnly };

// Both records change: the player's options, and the music playlists (a rally reshuffles its
// lane).
void change_both() {
  host_set_bottom_screen(current_host, !host_get_bottom_screen(current_host));
  music_rally_shuffle(current_host->core);
}

TEST_F(PlayerFilesWindow, EachFileDamagedMissingOrReadOnlyKeepsItsDataOrSaysSo) {
  struct Case {
    const char* what;
    bool player;  // the file in question is player-settings.dat, else music-state.dat
    Kind kind;
  } cases[] = {
      {"damaged player settings", true, kDamaged},   {"damaged music state", false, kDamaged},
      {"missing player settings", true, kMissing},   {"missing music state", false, kMissing},
      {"read-only player settings", true, kReadOnly}, {"read-only music state", false, kReadOnly},
  };
  const fs::path data = dir.path() / "Data";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Good files, as a first game leaves them.
    fs::remove_all(data);
    std::vector<harness::MessageBoxCall> install, exit;
    play_and_close(&install, &exit, nullptr);
    const fs::path file = data / (c.player ? "player-settings.dat" : "music-state.dat");
    const fs::path other = data / (c.player ? "music-state.dat" : "player-settings.dat");
    ASSERT_TRUE(valid_file(file, c.player));
    ASSERT_TRUE(valid_file(other, !c.player));
    std::string bytes = read_file(file);
    const std::string other_before = read_file(other);
    if (c.kind == kDamaged) {
      bytes[40] ^= 0x20;  // its hash no longer matches
      ASSERT_TRUE(write_file(file, bytes));
    }
    if (c.kind == kMissing) fs::remove(file);
    if (c.kind == kReadOnly) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);

    play_and_close(&install, &exit, change_both);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);

    // The other file is saved whatever this one holds.
    EXPECT_TRUE(valid_file(other, !c.player));
    EXPECT_NE(read_file(other), other_before);
    const std::wstring name = c.player ? L"Data\\player-settings.dat" : L"Data\\music-state.dat";
    if (c.kind == kDamaged) {
      const auto copies = copies_of(file);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(read_file(copies[0]), bytes) << "the damaged file is kept";
      ASSERT_EQ(install.size(), 1u) << "told once, at the install";
      EXPECT_EQ(install[0].text.rfind(name + L" was damaged. A copy of it is kept as " + copies[0].wstring() + L"; ", 0),
                0u);
      EXPECT_EQ(install[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_TRUE(valid_file(file, c.player)) << "replaced by the game's save";
      EXPECT_TRUE(exit.empty());
    } else if (c.kind == kMissing) {
      EXPECT_TRUE(install.empty());
      EXPECT_TRUE(valid_file(file, c.player));
      EXPECT_TRUE(exit.empty());
      EXPECT_TRUE(copies_of(file).empty());
    } else {
      EXPECT_TRUE(install.empty());
      EXPECT_EQ(read_file(file), bytes) << "a read-only file is not replaced";
      ASSERT_EQ(exit.size(), 1u);
      EXPECT_NE(exit[0].text.find(L"\r\n" + name + L": could not be written; the file keeps what was saved before."),
                std::wstring::npos)
          << std::string(exit[0].text.begin(), exit[0].text.end());
      EXPECT_EQ(exit[0].text.find(c.player ? L"music-state.dat:" : L"player-settings.dat:"), std::wstring::npos);
    }
  }
}

}  // namespace
