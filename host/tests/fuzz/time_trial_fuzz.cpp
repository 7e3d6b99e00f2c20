// time-trial.dat of any contents.
//   fuzz_time_trial_parse: the parse into a store (all versions), and the write of what it read.
//     The first byte picks the file: 0 the rest as it is; 1 or 2 a valid empty file of version 6
//     or 5, whole size, patched by the rest (testing/fuzz_input.h). The inputs stay small, so a
//     run is not spent copying whole files.
//   fuzz_time_trial_load: the host's load of the file, with the backup of the older versions,
//     then the save of what was loaded.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/game_host.h"
#include "host/host_time_trial.h"
#include "host/time_trial_file.h"
#include "platform/utf.h"
#include "testing/fuzz_input.h"

namespace {

struct Scratch {
  std::filesystem::path folder = fuzz_scratch_path("time-trial");
  std::string file = (folder / "time-trial.dat").string();
  char16_t path[4096] = {};
  Scratch() {
    std::filesystem::create_directories(folder);
    utf8_to_utf16(file.c_str(), path, 4096, nullptr);
  }
};

GameHost* new_host() {
  auto* host = static_cast<GameHost*>(std::calloc(1, sizeof(GameHost)));
  if (!host) return nullptr;
  alignas(8) static unsigned char fake_core[8];  // never read: the core's calls are a double
  host->core = reinterpret_cast<StaticCore*>(fake_core);
  time_trial_store_init(&host->time_trials);
  return host;
}

// Valid empty files: version 6 (as written) and version 5 (one set of places per track and car),
// each with a working copy that an input patches and that is put back after it.
struct EmptyFiles {
  std::vector<uint8_t> v6 = std::vector<uint8_t>(kTimeTrialFileSize);
  std::vector<uint8_t> v5;
  std::vector<uint8_t> work_v6, work_v5;
  EmptyFiles() {
    std::vector<TimeTrialStore> empty(1);
    time_trial_store_init(empty.data());
    time_trial_serialize(empty.data(), v6.data(), v6.size());
    v5.assign(v6.begin(), v6.begin() + kTimeTrialFileV5Size);
    const uint16_t version = 5;
    const uint32_t per_track_car = kTimeTrialPlaces;
    std::memcpy(&v5[4], &version, sizeof version);
    std::memcpy(&v5[16], &per_track_car, sizeof per_track_car);
    work_v6 = v6;
    work_v5 = v5;
  }
};

}  // namespace

// The store is not reset between inputs: a parse never reads it, and replaces it whole or not
// at all.
int fuzz_time_trial_parse(const uint8_t* data, size_t size) {
  static GameHost* host = new_host();
  static EmptyFiles files;
  static uint8_t image[kTimeTrialFileSize];
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  std::vector<uint8_t>* work = kind == 1 ? &files.work_v6 : kind == 2 ? &files.work_v5 : nullptr;
  const uint8_t* bytes = data + 1;
  size_t length = size - 1;
  if (work) {
    fuzz_apply_patches(*work, data + 1, size - 1);
    bytes = work->data();
    length = work->size();
  }
  char reason[256];
  if (time_trial_parse(&host->time_trials, bytes, length, reason, sizeof reason))
    time_trial_serialize(&host->time_trials, image, sizeof image);
  if (work) fuzz_undo_patches(*work, kind == 1 ? files.v6 : files.v5, data + 1, size - 1);
  return 0;
}

int fuzz_time_trial_load(const uint8_t* data, size_t size) {
  static Scratch scratch;
  GameHost* host = new_host();
  if (!host) return 0;
  if (fuzz_write_file(scratch.file, data, size)) {
    int allowed = 0;
    if (host_load_time_trial(host, scratch.path, &allowed) && allowed)
      host_save_time_trial_file(host, scratch.path, &allowed);
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.folder, error))
    std::filesystem::remove(entry.path(), error);
  std::free(host);
  return 0;
}
