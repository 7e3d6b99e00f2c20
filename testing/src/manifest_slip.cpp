/*
 * Checks that a deliberate mistake in a manifest is reported at the right line and for the right
 * reason. A slip replaces the start of one line and names the line that the error must point to.
 * One check stops at the parser; the other writes changed copies of a whole set of manifests and
 * runs the recompiler on them. Another compares the sites of two manifests. All of them return an
 * empty string on success and an explanation otherwise.
 */
#include "testing/manifest_slip.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recomp/driver.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  return read.str();
}

// Applies the slip to `text`; `line` receives the number of the line the error must name, counted
// in the original text. Empty, or why the slip cannot be applied.
std::string apply_slip(std::string* text, const ManifestSlip& slip, int* line) {
  *line = 0;
  int number = 0;
  std::istringstream lines(*text);
  for (std::string l; std::getline(lines, l);) {
    ++number;
    // rfind() from position 0 is a test for a prefix. The first matching line wins, and numbers
    // start at 1, so 0 can stand for "not found".
    if (!*line && l.rfind(slip.named, 0) == 0) *line = number;
  }
  if (!*line) return std::string("no line starts with '") + slip.named + "'";
  // The newline in front ties the match to the start of a line; it also means that the very first
  // line of the text can never be the one replaced.
  const size_t at = text->find(std::string("\n") + slip.from);
  if (at == std::string::npos) return std::string("no line starts with '") + slip.from + "'";
  // at + 1 steps over that newline. Just the matched prefix is exchanged; the rest of the line
  // stays.
  text->replace(at + 1, std::string(slip.from).size(), slip.to);
  return "";
}

}  // namespace

std::string manifest_slip_mismatch(const char* path, const char* shown, const ManifestSlip& slip) {
  std::string text = read_text(path);
  int line = 0;
  if (std::string why = apply_slip(&text, slip, &line); !why.empty()) return why;
  recomp::Manifest m;
  std::string error;
  // Loading successfully is the mismatch here, because the slip is meant to be refused.
  if (recomp::manifest_parse(shown, text, &m, &error)) return "the slip loads";
  const std::string want = std::string(shown) + ":" + std::to_string(line) + ": " + slip.reason;
  // Compares the beginning alone, such as "name:12: reason", so the error may carry more detail
  // after the reason.
  return error.rfind(want, 0) == 0 ? "" : "error '" + error + "', expected '" + want + "'";
}

std::string image_slip_mismatch(const std::vector<std::string>& manifests, const std::string& image,
                                const std::string& slipped, const ManifestSlip& slip, const std::string& folder) {
  namespace fs = std::filesystem;
  recomp::Options options;
  options.image = image;
  options.out_dir = folder + "/out";
  // Starts as a complaint and is overwritten when the slipped manifest turns up, so it also serves
  // as the "not found" result after the loop.
  std::string copy, why = "no manifest ends with '" + slipped + "'";
  int line = 0;
  for (const std::string& path : manifests) {
    const fs::path from(path);
    // Keeps the name of the parent folder, so manifests with equal file names from different
    // folders do not overwrite each other.
    const fs::path to = fs::path(folder) / from.parent_path().filename() / from.filename();
    fs::create_directories(to.parent_path());
    std::string text = read_text(path);
    // True when the path ends with `slipped`. The size test comes first because the subtraction
    // would wrap for a shorter path.
    if (path.size() >= slipped.size() && path.compare(path.size() - slipped.size(), slipped.size(), slipped) == 0) {
      why = apply_slip(&text, slip, &line);
      copy = to.string();
    }
    std::ofstream(to, std::ios::binary) << text;
    options.manifests.push_back(to.string());
  }
  if (!why.empty()) return why;
  recomp::Manifest m;
  std::string error;
  // The slip must pass the loader, so that the refusal expected below comes from comparing the
  // manifest with the image and not from its syntax.
  if (!recomp::manifest_load(copy, &m, &error)) return "the slip does not load: " + error;
  recomp::Summary summary;
  if (recomp::run(options, &summary, &error)) return "recomp accepts the slip";
  const std::string named = copy + ":" + std::to_string(line);
  // The line's number followed by a character that ends it.
  size_t at = error.find(named);
  // Skips matches where the number goes on: a search for ":12" must not accept ":123".
  while (at != std::string::npos && at + named.size() < error.size() &&
         std::isdigit(static_cast<unsigned char>(error[at + named.size()])))
    at = error.find(named, at + 1);
  if (at == std::string::npos || error.find(slip.reason) == std::string::npos)
    return "recomp stops with '" + error + "', expected '" + named +
           "' and '" + slip.reason + "'";
  return "";
}
// Compares sites pairwise, so their order matters. Line numbers may differ between the manifests
// and serve just to point at the first difference.
std::string manifest_sites_mismatch(const recomp::Manifest& product, const recomp::Manifest& cartridge) {
  if (product.sites.size() != cartridge.sites.size())
    return std::to_string(product.sites.size()) + " sites against " + std::to_string(cartridge.sites.size());
  for (size_t i = 0; i < product.sites.size(); ++i) {
    const recomp::Site& a = product.sites[i];
    const recomp::Site& b = cartridge.sites[i];
    const bool same = a.kind == b.kind && a.bank == b.bank && a.address == b.address && a.ctx == b.ctx &&
                      a.handler == b.handler && a.predicate == b.predicate && a.skip_to == b.skip_to &&
                      a.expect == b.expect && a.expect_any == b.expect_any && a.expect_also == b.expect_also &&
                      a.targets == b.targets && a.reason == b.reason;
    if (!same)
      return "site " + std::to_string(i) + ": line " + std::to_string(a.line) + " against line " +
             std::to_string(b.line);
  }
  return "";
}
