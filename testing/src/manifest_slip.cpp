#include "testing/manifest_slip.h"

#include <fstream>
#include <sstream>


std::string manifest_slip_mismatch(const char* path, const char* shown, const ManifestSlip& slip) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  // The line the error names, counted in the original text.
  int line = 0, number = 0;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    ++number;
    if (!line && l.rfind(slip.named, 0) == 0) line = number;
  }
  if (!line) return std::string("no line starts with '") + slip.named + "'";
  const size_t at = text.find(std::string("\n") + slip.from);
  if (at == std::string::npos) return std::string("no line starts with '") + slip.from + "'";
  text.replace(at + 1, std::string(slip.from).size(), slip.to);

  recomp::Manifest m;
  std::string error;
  if (recomp::manifest_parse(shown, text, &m, &error)) return "the slip loads";
  const std::string want = std::string(shown) + ":" + std::to_string(line) + ": " + slip.reason;
  return error.rfind(want, 0) == 0 ? "" : "error '" + error + "', expected '" + want + "'";
}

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
