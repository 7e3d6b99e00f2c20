// One-line transcription slips in a surface manifest: the manifest tests show with them that the
// translator's loader refuses each slip with file:line before any image is read. Also the check
// that a site cartridge's manifest states the product's special sites.
#pragma once
#include <string>

#include "recomp/manifest.h"

struct ManifestSlip {
  const char* name;
  const char* from;   // the start of a line of the manifest, replaced by `to`
  const char* to;
  const char* named;  // the start of the line that the error names
  const char* reason;
};

// Parses the manifest at `path` with the slip applied, naming it `shown` in messages. Empty when
// the loader refuses it with "shown:LINE: reason", LINE being the named line; otherwise what
// happened instead.
std::string manifest_slip_mismatch(const char* path, const char* shown, const ManifestSlip& slip);

// Empty when the two manifests state the same special sites, in the same order (what each line
// says, not where it stands); else the first difference.
std::string manifest_sites_mismatch(const recomp::Manifest& product, const recomp::Manifest& cartridge);
