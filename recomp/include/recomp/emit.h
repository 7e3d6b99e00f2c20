// C++ emission of the generated surfaces: shards, membership tests, step functions, the plain
// forms of the special sites, the cycle table and the accepted digest.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recomp/manifest.h"
#include "recomp/walk.h"

namespace recomp {

// One entry of the project's list of generated symbols (core/surfaces.def).
struct ListEntry {
  enum Type { ReentryPage, RomWidePage, Step, Membership } type;
  uint8_t bank = 0;
  uint16_t page = 0;
  std::string name;  // step or membership function
  std::string text;  // unknown-context text
};

// The list as compiled into the tool.
const std::vector<ListEntry>& surface_list();

// Relative path -> file content.
typedef std::map<std::string, std::string> Outputs;

// The files that the emission writes for a list, in the order given (the build knows them too).
std::vector<std::string> output_names(const std::vector<ListEntry>& list);

// Checks that every manifest names symbols of the list with the list's texts, and that no two
// manifests claim the same symbol. 1, or 0 with the reason.
int match_manifests(const std::vector<ListEntry>& list, const std::vector<const Manifest*>& manifests,
                    std::string* error);

// With an image: every list entry that a walked surface holds is translated, every other one is
// emitted fail-closed, and the image's digest is accepted. Without one (`image` null, `walked`
// empty): the whole list fail-closed and no digest. `manifests` names the handler sites either way.
int emit_surfaces(const std::vector<ListEntry>& list, const std::vector<const Manifest*>& manifests,
                  const std::vector<SurfaceCases>& walked, const Image* image, Outputs* out, std::string* error);

// A header listing every generated case (key, step function) for tests.
std::string emit_case_list(const std::vector<ListEntry>& list, const std::vector<SurfaceCases>& walked);

// The statements of one case (used by the emission; exposed for tests of the rules).
std::string translate_case(const Case& c, const Manifest& m);

// Where a case goes on when its rule fixes it: the address that its last statement retires to,
// or a branch's two (the first where `condition` holds, the second where it does not), in the
// same bank and under `ctx`. `count` 0: a site, a bank change, or an address or context known only at run time.
struct CaseExits {
  int count = 0;
  uint16_t pc[2] = {};
  std::string condition;
  Context ctx = Context::M0X0;
};
CaseExits case_exits(const Case& c);

// Writes every output below `dir` (creating folders), rewriting a file only when its content
// changes; `written` counts the files rewritten.
int write_outputs(const std::string& dir, const Outputs& outputs, int* written, std::string* error);

}  // namespace recomp
