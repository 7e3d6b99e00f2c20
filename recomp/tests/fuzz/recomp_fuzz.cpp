// recomp on any input.
//   fuzz_recomp_manifest: the input is a manifest file.
//   fuzz_recomp_walk: the input patches a synthetic image (testing/fuzz_input.h), whose
//     checksum is then fixed, and every landed surface manifest (surfaces/*/manifest) is walked over it. Every case a
//     walk accepts must be one the translator has a rule for.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "recomp/manifest.h"
#include "recomp/walk.h"
#include "testing/cartridge_header.h"
#include "testing/fuzz_input.h"

namespace {

// The noise comes from a 32-bit xorshift with a fixed non-zero seed, so every run patches the same
// image and a saved input behaves the same again; from a zero seed the state would stay zero. The
// header is written after the noise, which would otherwise overwrite it.
std::vector<uint8_t> base_image() {
  std::vector<uint8_t> image(524288);
  uint32_t x = 12345;
  for (uint8_t& b : image) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  synthetic_write_header(image);
  synthetic_fix_checksum(image);
  return image;
}

// Directory order is unspecified, so the paths are sorted to walk the manifests in the same order
// each run. They load once, on first use, and a load failure aborts because the fuzz input has no
// part in it.
const std::vector<recomp::Manifest>& landed_manifests() {
  static const std::vector<recomp::Manifest> all = [] {
    std::vector<recomp::Manifest> out;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(VANTORIX_SURFACES_DIR))
      if (std::filesystem::is_regular_file(entry.path() / "manifest")) paths.push_back((entry.path() / "manifest").string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      recomp::Manifest m;
      std::string error;
      if (!recomp::manifest_load(path, &m, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
      }
      out.push_back(std::move(m));
    }
    return out;
  }();
  return all;
}

}  // namespace

int fuzz_recomp_manifest(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_scratch_path("surface.manifest");
  if (!fuzz_write_file(path, data, size)) return 0;
  recomp::Manifest m;
  std::string error;
  // The result is ignored: accepting and refusing are both fine for arbitrary bytes, so only a
  // crash or a tripped check counts.
  recomp::manifest_load(path, &m, &error);
  return 0;
}

int fuzz_recomp_walk(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> base = base_image();
  // Patches go into a copy, so one input's changes never reach the next.
  std::vector<uint8_t> bytes = base;
  fuzz_apply_patches(bytes, data, size);
  synthetic_fix_checksum(bytes);
  recomp::Image image;
  std::string error;
  if (!recomp::image_accept("fuzz.sfc", bytes, &image, &error)) return 0;
  std::vector<recomp::SurfaceCases> walked;
  for (const recomp::Manifest& m : landed_manifests()) {
    recomp::SurfaceCases cases;
    // A refused walk is an ordinary outcome for a patched image; only accepted cases must be
    // translatable.
    if (!recomp::walk_surface(m, image, &cases, &error)) continue;
    for (const recomp::Case& c : cases.cases) {
      std::string why;
      if (!recomp::translatable(c.bytes, c.ctx, c.site, &why)) {
        std::fprintf(stderr, "walk accepted %02X:%04X that it cannot translate: %s\n", c.bank, c.address,
                     why.c_str());
        std::abort();
      }
    }
    walked.push_back(std::move(cases));
  }
  recomp::check_surfaces(walked, &error);
  return 0;
}
