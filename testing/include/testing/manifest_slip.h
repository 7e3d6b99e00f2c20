// One-line transcription slips in a surface manifest: the manifest tests show with them that the
// translator's loader refuses each slip with file:line before any image is read, and the image
// slips that recomp stops on once it checks the image. Also the check that a site cartridge's
// manifest states the product's special sites.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recomp/manifest.h"

struct ManifestSlip {
  const char* name;
  const char* from;   // the start of a line of the manifest, replaced by `to`
  const char* to;
  const char* named;  // the start of the line that the error names
  const char* reason;  // how the error goes on after "file:line: "; for an image slip, a part of it
};

// Parses the manifest at `path` with the slip applied, naming it `shown` in messages. Empty when
// the loader refuses it with "shown:LINE: reason", LINE being the named line; otherwise what
// happened instead.
std::string manifest_slip_mismatch(const char* path, const char* shown, const ManifestSlip& slip);

// A run of recomp on copies of the manifests with a slip in one of them.
struct ImageSlipRun {
  std::map<std::string, std::pair<std::string, std::string>> copies;  // DIR/NAME: the copy's path, the original text
  std::string slipped;  // the slipped copy's path
  std::string report;   // the trace report's path
  std::string stop;     // recomp's stop, empty when it accepts
};

// Runs recomp on `image` with copies of `manifests` in `folder` (FOLDER/DIR/NAME for each
// DIR/NAME), the slip applied to the one whose path ends with `slipped`. Empty with the run in
// `out`, or why the slip cannot be applied or the slipped copy does not load.
std::string image_slip_run(const std::vector<std::string>& manifests, const std::string& image,
                           const std::string& slipped, const ManifestSlip& slip, const std::string& folder,
                           ImageSlipRun* out);

// As image_slip_run; empty when recomp stops naming the line that starts with `named` and saying
// `reason`, the line in the manifest DIR/NAME `named_in` (empty: the slipped one); otherwise what
// happened instead.
std::string image_slip_mismatch(const std::vector<std::string>& manifests, const std::string& image,
                                const std::string& slipped, const ManifestSlip& slip, const std::string& folder,
                                const std::string& named_in = "");

// Empty when the two manifests state the same special sites, in the same order (what each line
// says, not where it stands); else the first difference.
std::string manifest_sites_mismatch(const recomp::Manifest& product, const recomp::Manifest& cartridge);
