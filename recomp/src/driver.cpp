#include "recomp/driver.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "recomp/emit.h"
#include "recomp/manifest.h"
#include "recomp/walk.h"

namespace recomp {

int parse_options(int argc, char** argv, Options* out, std::string* error) {
  *out = Options();
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](std::string* slot) {
      if (i + 1 >= argc) {
        *error = std::string(a) + " needs a value";
        return 0;
      }
      *slot = argv[++i];
      return 1;
    };
    if (std::strcmp(a, "--out") == 0) {
      if (!value(&out->out_dir)) return 0;
    } else if (std::strcmp(a, "--image") == 0) {
      if (!value(&out->image)) return 0;
    } else if (std::strcmp(a, "--case-list") == 0) {
      if (!value(&out->case_list)) return 0;
    } else if (a[0] == '-') {
      *error = std::string("unknown option ") + a;
      return 0;
    } else {
      out->manifests.push_back(a);
    }
  }
  if (out->out_dir.empty()) {
    *error = "usage: recomp --out DIR [--image FILE] [--case-list FILE] MANIFEST...";
    return 0;
  }
  return 1;
}

int run(const Options& options, Summary* summary, std::string* error) {
  *summary = Summary();
  std::vector<std::unique_ptr<Manifest>> owned;
  std::vector<const Manifest*> manifests;
  for (const std::string& path : options.manifests) {
    owned.push_back(std::make_unique<Manifest>());
    if (!manifest_load(path, owned.back().get(), error)) return 0;
    manifests.push_back(owned.back().get());
  }
  const std::vector<ListEntry>& list = surface_list();
  if (!match_manifests(list, manifests, error)) return 0;

  Image image;
  std::vector<SurfaceCases> walked;
  if (!options.image.empty()) {
    if (!image_load(options.image, &image, error)) return 0;
    for (const Manifest* m : manifests) {
      walked.emplace_back();
      if (!walk_surface(*m, image, &walked.back(), error)) return 0;
      summary->cases += int(walked.back().cases.size());
    }
    if (!check_surfaces(walked, error)) return 0;
  }
  summary->surfaces = int(manifests.size());

  Outputs outputs;
  if (!emit_surfaces(list, manifests, walked, options.image.empty() ? nullptr : &image, &outputs, error)) return 0;
  if (!options.case_list.empty()) {
    const std::string text = emit_case_list(list, walked);
    std::ifstream in(options.case_list, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (old != text) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(options.case_list).parent_path(), ec);
      std::ofstream o(options.case_list, std::ios::binary | std::ios::trunc);
      o << text;
      if (!o.flush()) {
        *error = options.case_list + ": cannot be written";
        return 0;
      }
    }
  }
  summary->files = int(outputs.size());
  return write_outputs(options.out_dir, outputs, &summary->rewritten, error);
}

}  // namespace recomp
