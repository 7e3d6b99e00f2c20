// The translator's run: manifests and an optional image in, generated sources out.
#pragma once
#include <string>
#include <vector>

namespace recomp {

struct Options {
  std::string out_dir;
  std::string image;  // empty: no-image mode
  std::string case_list;  // optional header of every generated case (tests)
  std::string trace_report;  // optional report of the trace of the re-entry surfaces
  std::vector<std::string> manifests;
};

struct Summary {
  int surfaces = 0;
  int cases = 0;
  int files = 0;
  int rewritten = 0;
  bool wrong_image = false;  // the error is the one line that says the image is another one (or a line wrong)
};

// Parses the command line: --out DIR [--image FILE] [--case-list FILE] [--trace-report FILE] MANIFEST...
int parse_options(int argc, char** argv, Options* out, std::string* error);

// Loads and checks every manifest; with an image, checks that it is the game's (the core's
// contracts, then each manifest's stated bytes: a refusal starts with kWrongImage, or with
// kStatedBytesDiffer where only a stated byte differs, and sets `wrong_image`; the latter names
// the line as the other possible fault and asks for the trace report, written over this image),
// traces the re-entry surfaces from their entries, walks every manifest and
// checks them across surfaces; writes the outputs. 1, or 0 with the first error (surface, address
// and what was expected, or file:line; after a trace also the places where its call model may not
// hold and the report's path).
int run(const Options& options, Summary* summary, std::string* error);

}  // namespace recomp
