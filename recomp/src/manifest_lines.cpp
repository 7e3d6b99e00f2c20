// Reading a manifest: its lines into tokens, numbers and ranges, and each directive to its reader.
#include "manifest_parser.h"

#include <sstream>

#include "recomp/hex.h"

namespace recomp {

namespace {

// Strips blanks and carriage returns from both ends. For a string of blanks alone, a climbs to b
// and the result is empty.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// "HH|HH..." into the values it lists; 0 when the token is no such list.
int byte_choices(const std::string& w, std::vector<uint8_t>* out) {
  out->clear();
  // Steps by three because an entry is two digits and a '|'. For "A9|A5" it reads A9 at 0, finds
  // '|' at 2, reads A5 at 3 and ends exactly at the size, 5. An empty token or a trailing '|'
  // leaves fewer than two characters to read and returns 0, possibly with earlier values still in
  // `out`.
  for (size_t at = 0;; at += 3) {
    uint32_t b;
    if (at + 2 > w.size() || !parse_hex(w.substr(at, 2), 2, &b)) return 0;
    out->push_back(uint8_t(b));
    if (at + 2 == w.size()) return 1;
    if (w[at + 2] != '|') return 0;
  }
}

}  // namespace

// Splits one line into tokens; returns 0 on an unterminated quote.
int tokenize(const std::string& raw, Line* line) {
  // Taken from the raw text because the tokens no longer show leading blanks; directive() uses it
  // to tell a member line from a new directive.
  line->indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // The rest of the line becomes the comment, quotes included. A '#' inside quoted text
      // doesn't get here, since the quote branch jumps past the closing quote.
      line->comment = trim(raw.substr(i + 1));
      break;
    } else if (c == '"') {
      const size_t end = raw.find('"', i + 1);
      if (end == std::string::npos) return 0;
      // The quotes are dropped and the flag set, so readers can tell "keys" in quotes from the
      // bare word. An empty pair of quotes still gives a token, with empty text.
      line->tokens.push_back({raw.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
      // A bare word also ends at '#' or a quote, so no blank is needed before either: ab"cd" gives
      // the bare token ab and the quoted token cd.
      while (end < raw.size() && raw[end] != ' ' && raw[end] != '\t' && raw[end] != '\r' && raw[end] != '#' &&
             raw[end] != '"')
        ++end;
      line->tokens.push_back({raw.substr(i, end - i), false});
      i = end;
    }
  }
  return 1;
}

int parse_hex(const std::string& s, unsigned max_digits, uint32_t* out) {
  // The limit counts leading zeros too. Callers pass 2 or 4; more than 8 digits would not fit the
  // 32-bit result. On failure `out` keeps its old value.
  if (s.empty() || s.size() > max_digits) return 0;
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    v = v * 16 + uint32_t(d);
  }
  *out = v;
  return 1;
}

int parse_decimal(const std::string& s, uint32_t* out) {
  // Nine digits reach at most 999,999,999, which fits 32 bits, so the sum below cannot overflow.
  if (s.empty() || s.size() > 9) return 0;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + uint32_t(c - '0');
  }
  *out = v;
  return 1;
}

// "AAAA" or "AAAA-EEEE"
int parse_short_range(const std::string& s, uint16_t* lo, uint16_t* hi) {
  const size_t dash = s.find('-');
  uint32_t a, b;
  if (dash == std::string::npos) {
    // The exact size matters because parse_hex alone would take "80" as well. A single address
    // fills both ends, and callers that want one address compare them to refuse a range.
    if (s.size() != 4 || !parse_hex(s, 4, &a)) return 0;
    *lo = *hi = uint16_t(a);
    return 1;
  }
  // "8000-80FF" has its dash at 4 and nine characters in all. With those two fixed, both halves
  // have four digits and the substr calls stay in bounds.
  if (dash != 4 || s.size() != 9 || !parse_hex(s.substr(0, 4), 4, &a) || !parse_hex(s.substr(5), 4, &b)) return 0;
  *lo = uint16_t(a);
  *hi = uint16_t(b);
  return 1;
}

// "BB:AAAA" or "BB:AAAA-EEEE"
int parse_bank_range(const std::string& s, uint8_t* bank, uint16_t* lo, uint16_t* hi) {
  uint32_t b;
  // Seven characters is the shortest form, as in "7E:8000"; testing the size first keeps s[2] in
  // range.
  if (s.size() < 7 || s[2] != ':' || !parse_hex(s.substr(0, 2), 2, &b)) return 0;
  if (!parse_short_range(s.substr(3), lo, hi)) return 0;
  *bank = uint8_t(b);
  return 1;
}

// A C++ name: a letter or '_', then letters, digits and '_'.
bool identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Replaces whatever message was there, so a caller whose helper has already failed should return 0
// and not call this again. The constant 0 lets readers write `return fail(...)`.
int ManifestParser::fail(int line, const std::string& why) {
  *error_ = path_ + ":" + std::to_string(line) + ": " + why;
  return 0;
}

int ManifestParser::run(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Counts blank and comment lines as well, so messages match the file as an editor shows it.
    ++number;
    Line line;
    line.number = number;
    if (!tokenize(raw, &line)) return fail(number, "unterminated quoted text");
    // Blank and comment lines stop here, before directive() can reset open_, so they may stand
    // between a header and its indented lines.
    if (line.tokens.empty()) continue;
    if (!directive(line)) return 0;
  }
  return finish(number);
}

// n includes the directive word itself, hence n - 1 arguments in the message.
int ManifestParser::need_count(const Line& l, size_t n) {
  if (l.tokens.size() == n) return 1;
  return fail(l.number, "'" + word(l, 0) + "' takes " + std::to_string(n - 1) + " arguments");
}

// Trailing "keys N", and where allowed "group NAME" (windows), "runs on BB:AAAA" (stretches)
// and "traced" (shards), in any order.
int ManifestParser::suffixes(const Line& l, size_t i, Stated* keys, std::string* group, Stretch* on, bool* traced) {
  // A null pointer means the line at hand doesn't take that suffix; the message lists just those
  // it does. `keys` is used without a test and must not be null.
  std::string allowed = "'keys N'";
  if (group) allowed += ", 'group NAME'";
  if (on) allowed += ", 'runs on BB:AAAA'";
  if (traced) allowed += ", 'traced'";
  const size_t n_tokens = l.tokens.size();
  while (i < n_tokens) {
    const std::string& w = word(l, i);
    uint32_t n;
    // The conditions also ask whether the suffix was given before, so a repeated one falls through
    // to the error at the end, as does one whose argument is missing.
    if (w == "keys" && !keys->given() && i + 1 < n_tokens && parse_decimal(word(l, i + 1), &n)) {
      keys->value = n;
      keys->line = l.number;
      i += 2;
    } else if (group && w == "group" && group->empty() && i + 1 < n_tokens && !l.tokens[i + 1].quoted) {
      *group = word(l, i + 1);
      i += 2;
    } else if (on && w == "runs" && !on->runs_on && i + 2 < n_tokens && word(l, i + 1) == "on") {
      uint16_t hi;
      if (!parse_bank_range(word(l, i + 2), &on->on_bank, &on->on_address, &hi) || hi != on->on_address)
        return fail(l.number, "expected 'runs on BB:AAAA'");
      on->runs_on = true;
      i += 3;
    } else if (traced && w == "traced" && !*traced) {
      *traced = true;
      ++i;
    } else {
      return fail(l.number, "expected " + allowed + " after the range");
    }
  }
  return 1;
}

int ManifestParser::context(const Line& l, size_t i, Context* out) {
  // A missing token reads as empty text through word(), so no bounds check is needed before this.
  if (!context_parse(word(l, i).c_str(), out))
    return fail(l.number, "unknown context '" + word(l, i) + "' (E, M0X0, M0X1, M1X0 or M1X1)");
  return 1;
}

int ManifestParser::set_once(Stated* s, uint32_t v, int line, const char* what) {
  if (s->given()) return fail(line, std::string(what) + " stated twice (first at line " + std::to_string(s->line) + ")");
  s->value = v;
  s->line = line;
  return 1;
}

// keys N | keys CTX N
int ManifestParser::keys_line(const Line& l, Stated* total, Stated* per_ctx) {
  uint32_t n;
  // The token count picks the form: two tokens state the total, three the count for one context.
  // `per_ctx` is indexed by the context's number, so it needs an element for each context.
  if (l.tokens.size() == 2 && parse_decimal(word(l, 1), &n)) return set_once(total, n, l.number, "keys");
  Context c;
  if (l.tokens.size() == 3 && context(l, 1, &c) && parse_decimal(word(l, 2), &n))
    return set_once(&per_ctx[int(c)], n, l.number, (std::string("keys ") + context_name(c)).c_str());
  // context() may have reported an unknown context already; the general message would overwrite
  // that more exact one.
  if (!error_->empty()) return 0;
  return fail(l.number, "expected 'keys N' or 'keys CTX N'");
}

// HH... from token i; special sites only (`any` and `also` given) take ?? for a byte of any
// value and HH|HH... for a byte of one of the values listed.
int ManifestParser::expect_bytes(const Line& l, size_t* i, std::vector<uint8_t>* out, uint8_t* any,
                 std::vector<std::vector<uint8_t>>* also) {
  // Stops at the first token that is not a byte and leaves *i on it. read_site goes on there with
  // its next keyword, while read_expect refuses anything left over.
  while (*i < l.tokens.size() && !l.tokens[*i].quoted) {
    const std::string& w = word(l, *i);
    std::vector<uint8_t> choices;
    if (w == "??") {
      if (!any) return fail(l.number, "only a special site's bytes may be written ?? (any value)");
      if (out->size() < 4) *any = uint8_t(*any | 1u << out->size());
      // The placeholder keeps later bytes at their own positions; the mask says that this value
      // means nothing.
      choices = {0};
    } else if (!byte_choices(w, &choices)) {
      break;
    } else if (choices.size() > 1) {
      if (!also) return fail(l.number, "only a special site's bytes may be written HH|HH (one of the values)");
      for (size_t j = 0; j < choices.size(); ++j)
        for (size_t k = 0; k < j; ++k)
          if (choices[j] == choices[k]) return fail(l.number, "'" + w + "' lists $" + hex(choices[j], 2) + " twice");
    }
    out->push_back(choices[0]);
    // Adds an entry for a single value too, an empty one, so `also` and `out` share their indices.
    // "A9|A5 10" gives out {A9, 10} and also {{A5}, {}}.
    if (also) also->push_back(std::vector<uint8_t>(choices.begin() + 1, choices.end()));
    ++*i;
  }
  if (out->empty() || out->size() > 4) return fail(l.number, "'expect' takes the 1 to 4 instruction bytes");
  return 1;
}

// The reader of each directive, by its first word.
int ManifestParser::directive(const Line& l) {
  if (l.indented) return read_member(l);
  // A new directive closes the block before it; a reader that accepts indented lines sets open_
  // again, as read_occurs does. Indented lines return above and leave it alone.
  open_ = Open::None;
  const std::string& w = word(l, 0);
  if (w != "surface" && m_->name.empty()) return fail(l.number, "the first directive must be 'surface NAME'");
  using Reader = int (ManifestParser::*)(const Line&);
  // Several words may share a reader, which then looks at the first word again. A new word for
  // read_site needs a case in its choice of kind too, or it is taken as an indirect site.
  static const struct {
    const char* word;
    Reader read;
  } kReaders[] = {
      {"surface", &ManifestParser::read_surface},     {"family", &ManifestParser::read_family},
      {"step", &ManifestParser::read_step},           {"membership", &ManifestParser::read_step},
      {"default", &ManifestParser::read_default},     {"keys", &ManifestParser::read_keys},
      {"duals", &ManifestParser::read_duals},         {"check", &ManifestParser::read_check},
      {"copy", &ManifestParser::read_copy},           {"outside", &ManifestParser::read_outside},
      {"same", &ManifestParser::read_same},           {"shares", &ManifestParser::read_shares},
      {"cycles", &ManifestParser::read_cycles},       {"sites", &ManifestParser::read_sites_from},
      {"entry", &ManifestParser::read_entry},         {"state", &ManifestParser::read_state},
      {"call", &ManifestParser::read_call},           {"shard", &ManifestParser::read_block},
      {"window", &ManifestParser::read_block},        {"group", &ManifestParser::read_group},
      {"expect", &ManifestParser::read_expect},       {"stretch", &ManifestParser::read_stretch},
      {"run", &ManifestParser::read_stretch},         {"dual", &ManifestParser::read_dual},
      {"site", &ManifestParser::read_site},           {"high-first", &ManifestParser::read_site},
      {"indirect", &ManifestParser::read_site},       {"skip", &ManifestParser::read_site},
      {"operand", &ManifestParser::read_site},        {"occurs", &ManifestParser::read_occurs},
      {"nocycle", &ManifestParser::read_nocycle},
  };
  for (const auto& r : kReaders)
    if (w == r.word) return (this->*r.read)(l);
  return fail(l.number, "unknown directive '" + w + "'");
}

}  // namespace recomp
