/*
 * Turns the command line into an Options: flags with their values, then the output path, then the
 * manifests. parse_options splits each --debug list and hands the items to debug_key, whose
 * handlers write straight into the Options. The first failure returns 0 with a message, and what
 * was read before it stays written, so the result is for use only after a 1.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace game_image {

namespace {

bool read_long(const std::string& v, long* out) {
  char* end = nullptr;
  *out = std::strtol(v.c_str(), &end, 10);
  // The end pointer must reach the terminator, so "12x" is refused, as are empty text and
  // negatives. The output is written even then.
  return !v.empty() && *end == 0 && *out >= 0;
}

bool read_double(const std::string& v, double* out) {
  char* end = nullptr;
  *out = std::strtod(v.c_str(), &end);
  return !v.empty() && *end == 0 && *out > 0;
}

bool read_range(const std::string& v, Range* out) {
  char tail = 0;
  // The extra %c catches trailing text: "7E:0-1FFF" converts three fields, "7E:0-1FFFx" four, and
  // only three passes.
  out->given = std::sscanf(v.c_str(), "%x:%x-%x%c", &out->bank, &out->lo, &out->hi, &tail) == 3;
  return out->given && out->bank <= 0xFF && out->lo <= out->hi && out->hi <= 0xFFFF;
}

// One debug key: 1, or 0 with the reason.
int debug_key(const std::string& key, const std::string& value, bool valued, Options* o, std::string* error) {
  Tuning& t = o->tuning;
  long n = 0;
  // Each handler returns whether its value was accepted. The int settings go through n to be
  // bounded before the cast, and the comma expression ends in true so that a setting of 0 does not
  // count as a failure.
  const std::map<std::string, std::function<bool()>> keys = {
      {"dump", [&] { return valued && read_range(value, &o->dump); }},
      {"list", [&] { return valued && read_range(value, &o->list); }},
      {"bytes", [&] { return !valued && (o->bytes = true); }},
      {"start", [&] { return !valued && (t.report_start = true); }},
      {"iterations", [&] { return read_long(value, &t.iterations); }},
      {"polish", [&] { return read_long(value, &t.polish_budget); }},
      {"nodes", [&] { return read_long(value, &n) && n <= 1'000'000'000 && ((t.mip_nodes = int(n)), true); }},
      {"respond", [&] { return read_long(value, &n) && n <= 1000 && ((t.respond = int(n)), true); }},
      {"pack-weight", [&] { return read_long(value, &n) && n <= 1000 && ((t.pack_weight = int(n)), true); }},
      {"t0", [&] { return read_double(value, &t.t0); }},
      {"tmin", [&] { return read_double(value, &t.tmin); }},
      {"cool", [&] { return read_double(value, &t.cool) && t.cool <= 1; }},
  };
  const auto it = keys.find(key);
  if (it == keys.end()) {
    *error = "--debug: no key '" + key + "'";
    return 0;
  }
  if (!it->second()) {
    *error = "--debug: '" + key + (valued ? "=" + value : "") + "' does not read";
    return 0;
  }
  return 1;
}

}  // namespace

int parse_options(int argc, char** argv, Options* out, std::string* error) {
  int i = 1;
  // The first argument without a leading "--" ends the flags, so later ones are taken as
  // manifests.
  for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      *error = flag + " needs a value";
      return 0;
    }
    const std::string value = argv[++i];
    if (flag == "--seed") {
      long n = 0;
      if (!read_long(value, &n) || n > 0xFFFFFFFFL) {
        *error = "--seed: '" + value + "' is no number";
        return 0;
      }
      out->tuning.seed = uint32_t(n);
    } else if (flag == "--debug") {
      // For "bytes,t0=2" the items start at 0 and 6, then at becomes 11, past the size of 10. The
      // <= lets an empty last item through to debug_key, which refuses it as an unknown key.
      for (size_t at = 0; at <= value.size();) {
        size_t end = value.find(',', at);
        if (end == std::string::npos) end = value.size();
        const std::string item = value.substr(at, end - at);
        const size_t eq = item.find('=');
        // Whether an "=" was present is passed apart from the value, since "bytes" and "bytes="
        // both give an empty one and only the first is accepted.
        if (!debug_key(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1), eq != std::string::npos,
                       out, error))
          return 0;
        at = end + 1;
      }
    } else {
      *error = "no option " + flag;
      return 0;
    }
  }
  if (argc - i < 2) {
    *error = "usage: game_image_generator [--seed N] [--debug KEY[=VALUE],...] OUT.sfc MANIFEST...";
    return 0;
  }
  out->out = argv[i];
  out->manifests.assign(argv + i + 1, argv + argc);
  return 1;
}

}  // namespace game_image
