#include "recomp/driver.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "recomp/emit.h"
#include "recomp/image.h"
#include "recomp/manifest.h"
#include "recomp/trace.h"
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
    } else if (std::strcmp(a, "--trace-report") == 0) {
      if (!value(&out->trace_report)) return 0;
    } else if (a[0] == '-') {
      *error = std::string("unknown option ") + a;
      return 0;
    } else {
      out->manifests.push_back(a);
    }
  }
  if (out->out_dir.empty()) {
    *error = "usage: recomp --out DIR [--image FILE] [--case-list FILE] [--trace-report FILE] MANIFEST...";
    return 0;
  }
  return 1;
}

namespace {

// Writes `text` to `path` (creating its folder) unless the file holds it already.
int write_file(const std::string& path, const std::string& text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in && old == text) return 1;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o << text;
  if (!o.flush()) {
    *error = path + ": cannot be written";
    return 0;
  }
  return 1;
}

// Reads the image and checks it as the core will, then against every byte that the manifests
// state; a refusal is one line that says the image is another one. Where the core's contracts
// hold and a stated byte differs, `stated` gets that line's file:line.
int identify(const std::string& path, const std::vector<const Manifest*>& manifests, Image* image, Summary* summary,
             std::string* stated, std::string* error) {
  std::string why;
  bool wrong = false;
  if (image_load(path, image, &why, &wrong)) {
    if (image_matches(manifests, *image, &why, stated)) return 1;
    *error = kStatedBytesDiffer + path + ": " + why;
    summary->wrong_image = true;
    return 0;
  }
  if (!wrong) {
    *error = why;  // no file to read: a folder, a pipe, a device, nothing
    return 0;
  }
  if (why.rfind(path, 0) != 0) why = path + ": " + why;
  *error = kWrongImage + why;
  summary->wrong_image = true;
  return 0;
}

std::vector<const Manifest*> reentry_family(const std::vector<const Manifest*>& manifests) {
  std::vector<const Manifest*> family;
  for (const Manifest* m : manifests)
    if (m->family == Family::Reentry) family.push_back(m);
  return family;
}

// The trace report of this run, also of a trace that stopped (headed by its stop), so that the
// file never holds an earlier run's trace.
int write_report(const Options& options, Trace* trace, const std::vector<const Manifest*>& family,
                 const std::string& stop, std::string* error) {
  if (options.trace_report.empty()) return 1;
  trace->report_path = options.trace_report;
  const std::string head = stop.empty() ? "" : "# The trace stopped: " + stop + "\n";
  return write_file(options.trace_report, head + trace_report(*trace, family, &trace->report_lines), error);
}

// The stop of an image that a stated byte refused names both causes and asks for the report, which
// holds the trace over this image as far as it goes.
int refuse_stated(const Options& options, const std::vector<const Manifest*>& manifests, const Image& image,
                  const std::string& stated, std::string* error) {
  *error += ": the image is another revision of the game, or the line " + stated + " is wrong; please report this line";
  if (options.trace_report.empty()) return 0;
  const std::vector<const Manifest*> family = reentry_family(manifests);
  Trace trace;
  std::string stop;
  trace_keys(family, image, &trace, &stop);
  std::string unwritten;
  if (write_report(options, &trace, family, stop, &unwritten)) *error += " and the trace report, " + options.trace_report;
  return 0;
}

// Traces the re-entry surfaces, walks every manifest and checks them across surfaces. A check
// that fails after the trace names the report, which lists the places where the call model may
// not hold.
int translate(const Options& options, const std::vector<const Manifest*>& manifests, const Image& image,
              std::vector<SurfaceCases>* walked, Summary* summary, std::string* error) {
  const std::vector<const Manifest*> family = reentry_family(manifests);
  Trace trace;
  if (!trace_keys(family, image, &trace, error)) {
    std::string unwritten;
    write_report(options, &trace, family, *error, &unwritten);
    return 0;
  }
  if (!write_report(options, &trace, family, "", error)) return 0;
  auto noted = [&] {
    if (!trace.entries.empty() && !options.trace_report.empty() && error->find(options.trace_report) == std::string::npos)
      *error += " (trace report: " + options.trace_report + ")";
    return 0;
  };
  for (const Manifest* m : manifests) {
    walked->emplace_back();
    if (!walk_surface(*m, image, &walked->back(), error, &trace)) return noted();
    summary->cases += int(walked->back().cases.size());
  }
  if (!check_trace(trace, *walked, error) || !check_surfaces(*walked, error) || !check_keeps(trace, *walked, error) ||
      !check_states(trace, family, error))
    return noted();
  return 1;
}

}  // namespace

int run(const Options& options, Summary* summary, std::string* error) {
  *summary = Summary();
  std::vector<std::unique_ptr<Manifest>> owned;
  std::vector<Manifest*> loaded;
  for (const std::string& path : options.manifests) {
    owned.push_back(std::make_unique<Manifest>());
    if (!manifest_load(path, owned.back().get(), error)) return 0;
    loaded.push_back(owned.back().get());
  }
  const std::vector<ListEntry>& list = surface_list();
  const std::vector<const Manifest*> manifests(loaded.begin(), loaded.end());
  if (!match_manifests(list, manifests, error)) return 0;
  if (!import_sites(loaded, error)) return 0;

  Image image;
  std::vector<SurfaceCases> walked;
  if (!options.image.empty()) {
    std::string stated;
    if (!identify(options.image, manifests, &image, summary, &stated, error)) {
      if (!stated.empty()) return refuse_stated(options, manifests, image, stated, error);
      std::string unwritten;
      if (!options.trace_report.empty())
        write_file(options.trace_report, "# Nothing was traced: the image was refused.\n", &unwritten);
      return 0;
    }
    if (!translate(options, manifests, image, &walked, summary, error)) return 0;
  } else if (!options.trace_report.empty() &&
             !write_file(options.trace_report, "# No image was given: nothing was traced.\n", error)) {
    return 0;
  }
  summary->surfaces = int(manifests.size());

  Outputs outputs;
  if (!emit_surfaces(list, manifests, walked, options.image.empty() ? nullptr : &image, &outputs, error)) return 0;
  if (!options.case_list.empty() && !write_file(options.case_list, emit_case_list(list, walked), error)) return 0;
  summary->files = int(outputs.size());
  return write_outputs(options.out_dir, outputs, &summary->rewritten, error);
}

}  // namespace recomp
