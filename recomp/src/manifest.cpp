#include "recomp/manifest.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "recomp/hex.h"

namespace recomp {

namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  int number = 0;
  bool indented = false;
  std::vector<Token> tokens;
  std::string comment;
};

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Splits one line into tokens; returns 0 on an unterminated quote.
int tokenize(const std::string& raw, Line* line) {
  line->indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      line->comment = trim(raw.substr(i + 1));
      break;
    } else if (c == '"') {
      const size_t end = raw.find('"', i + 1);
      if (end == std::string::npos) return 0;
      line->tokens.push_back({raw.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      size_t end = i;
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
    if (s.size() != 4 || !parse_hex(s, 4, &a)) return 0;
    *lo = *hi = uint16_t(a);
    return 1;
  }
  if (dash != 4 || s.size() != 9 || !parse_hex(s.substr(0, 4), 4, &a) || !parse_hex(s.substr(5), 4, &b)) return 0;
  *lo = uint16_t(a);
  *hi = uint16_t(b);
  return 1;
}

// "BB:AAAA" or "BB:AAAA-EEEE"
int parse_bank_range(const std::string& s, uint8_t* bank, uint16_t* lo, uint16_t* hi) {
  uint32_t b;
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

class Parser {
 public:
  Parser(const std::string& path, Manifest* m, std::string* error) : path_(path), m_(m), error_(error) {}

  int fail(int line, const std::string& why) {
    *error_ = path_ + ":" + std::to_string(line) + ": " + why;
    return 0;
  }

  int run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
      ++number;
      Line line;
      line.number = number;
      if (!tokenize(raw, &line)) return fail(number, "unterminated quoted text");
      if (line.tokens.empty()) continue;
      if (!directive(line)) return 0;
    }
    return finish(number);
  }

 private:
  enum class Open { None, Block, Group, Stretch, Occurs };

  const std::string& word(const Line& l, size_t i) {
    static const std::string empty;
    return i < l.tokens.size() ? l.tokens[i].text : empty;
  }

  int need_count(const Line& l, size_t n) {
    if (l.tokens.size() == n) return 1;
    return fail(l.number, "'" + word(l, 0) + "' takes " + std::to_string(n - 1) + " arguments");
  }

  // Optional trailing "keys N" from token i.
  int trailing_keys(const Line& l, size_t i, Stated* out) { return suffixes(l, i, out, nullptr, nullptr, nullptr); }

  // Trailing "keys N", and where allowed "group NAME" (windows), "runs on BB:AAAA" (stretches)
  // and "traced" (shards), in any order.
  int suffixes(const Line& l, size_t i, Stated* keys, std::string* group, Stretch* on, bool* traced) {
    std::string allowed = "'keys N'";
    if (group) allowed += ", 'group NAME'";
    if (on) allowed += ", 'runs on BB:AAAA'";
    if (traced) allowed += ", 'traced'";
    const size_t n_tokens = l.tokens.size();
    while (i < n_tokens) {
      const std::string& w = word(l, i);
      uint32_t n;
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

  int context(const Line& l, size_t i, Context* out) {
    if (!context_parse(word(l, i).c_str(), out))
      return fail(l.number, "unknown context '" + word(l, i) + "' (E, M0X0, M0X1, M1X0 or M1X1)");
    return 1;
  }

  int set_once(Stated* s, uint32_t v, int line, const char* what) {
    if (s->given()) return fail(line, std::string(what) + " stated twice (first at line " + std::to_string(s->line) + ")");
    s->value = v;
    s->line = line;
    return 1;
  }

  // keys N | keys CTX N
  int keys_line(const Line& l, Stated* total, Stated* per_ctx) {
    uint32_t n;
    if (l.tokens.size() == 2 && parse_decimal(word(l, 1), &n)) return set_once(total, n, l.number, "keys");
    Context c;
    if (l.tokens.size() == 3 && context(l, 1, &c) && parse_decimal(word(l, 2), &n))
      return set_once(&per_ctx[int(c)], n, l.number, (std::string("keys ") + context_name(c)).c_str());
    if (!error_->empty()) return 0;
    return fail(l.number, "expected 'keys N' or 'keys CTX N'");
  }

  // "HH|HH..." into the values it lists; 0 when the token is no such list.
  static int byte_choices(const std::string& w, std::vector<uint8_t>* out) {
    out->clear();
    for (size_t at = 0;; at += 3) {
      uint32_t b;
      if (at + 2 > w.size() || !parse_hex(w.substr(at, 2), 2, &b)) return 0;
      out->push_back(uint8_t(b));
      if (at + 2 == w.size()) return 1;
      if (w[at + 2] != '|') return 0;
    }
  }

  // HH... from token i; special sites only (`any` and `also` given) take ?? for a byte of any
  // value and HH|HH... for a byte of one of the values listed.
  int expect_bytes(const Line& l, size_t* i, std::vector<uint8_t>* out, uint8_t* any,
                   std::vector<std::vector<uint8_t>>* also) {
    while (*i < l.tokens.size() && !l.tokens[*i].quoted) {
      const std::string& w = word(l, *i);
      std::vector<uint8_t> choices;
      if (w == "??") {
        if (!any) return fail(l.number, "only a special site's bytes may be written ?? (any value)");
        if (out->size() < 4) *any = uint8_t(*any | 1u << out->size());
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
      if (also) also->push_back(std::vector<uint8_t>(choices.begin() + 1, choices.end()));
      ++*i;
    }
    if (out->empty() || out->size() > 4) return fail(l.number, "'expect' takes the 1 to 4 instruction bytes");
    return 1;
  }

  int member(const Line& l) {
    if (open_ == Open::None)
      return fail(l.number, "indented line outside a shard, window, group, stretch or 'occurs' line");
    if (open_ == Open::Occurs) return occurs_line(l, false);
    if (open_ == Open::Group) {
      if (word(l, 0) == "keys") return keys_line(l, &block_->keys, block_->ctx_keys);
      return fail(l.number, "a group holds only 'keys [CTX] N' lines");
    }
    if (open_ == Open::Block) {
      Block& b = *block_;
      if (word(l, 0) == "keys") return keys_line(l, &b.keys, b.ctx_keys);
      if (word(l, 0) == "span") {
        Context c;
        uint32_t lo, hi;
        if (l.tokens.size() != 4 || !context(l, 1, &c) || !parse_hex(word(l, 2), 4, &lo) ||
            !parse_hex(word(l, 3), 4, &hi) || lo > hi) {
          if (!error_->empty()) return 0;
          return fail(l.number, "expected 'span CTX LO HI' with LO <= HI");
        }
        if (b.spans[int(c)].line) return fail(l.number, std::string("span ") + context_name(c) + " stated twice");
        b.spans[int(c)] = {uint16_t(lo), uint16_t(hi), l.number};
        return 1;
      }
      if (word(l, 0) == "range" || word(l, 0) == "none") {
        if (!block_is_shard_) return fail(l.number, "'" + word(l, 0) + "' belongs to a shard");
        return word(l, 0) == "range" ? range_line(l, &b) : none_line(l, &b);
      }
      return fail(l.number, "unknown line in a shard or window: '" + word(l, 0) + "'");
    }
    Part p;
    p.line = l.number;
    if (!context(l, 0, &p.ctx)) return 0;
    if (!parse_short_range(word(l, 1), &p.first, &p.last) || p.first > p.last)
      return fail(l.number, "expected a part 'CTX SSSS[-EEEE]' with SSSS <= EEEE");
    if (!trailing_keys(l, 2, &p.keys)) return 0;
    m_->stretches.back().parts.push_back(p);
    return 1;
  }

  // An address range inside the shard: SSSS-EEEE (or one address) with SSSS <= EEEE.
  int shard_range(const Line& l, size_t i, const Block& b, uint16_t* lo, uint16_t* hi, const char* usage) {
    if (!parse_short_range(word(l, i), lo, hi) || *lo > *hi) return fail(l.number, std::string("expected ") + usage);
    if (*lo < b.lo || *hi > b.hi) return fail(l.number, "the range lies outside its shard");
    return 1;
  }

  int range_line(const Line& l, Block* b) {
    KeyRange r;
    r.line = l.number;
    const char* usage = "'range CTX SSSS-EEEE [keys N]' with SSSS <= EEEE";
    if (l.tokens.size() < 3) return fail(l.number, std::string("expected ") + usage);
    if (!context(l, 1, &r.ctx) || !shard_range(l, 2, *b, &r.lo, &r.hi, usage)) return 0;
    if (!trailing_keys(l, 3, &r.keys)) return 0;
    for (const KeyRange& other : b->ranges)
      if (other.ctx == r.ctx && r.lo <= other.hi && other.lo <= r.hi)
        return fail(l.number, std::string("range ") + context_name(r.ctx) + " overlaps the one at line " +
                                  std::to_string(other.line));
    b->ranges.push_back(r);
    return 1;
  }

  int none_line(const Line& l, Block* b) {
    NoKeys n;
    n.line = l.number;
    if (l.tokens.size() != 2) return fail(l.number, "expected 'none SSSS-EEEE'");
    if (!shard_range(l, 1, *b, &n.lo, &n.hi, "'none SSSS-EEEE' with SSSS <= EEEE")) return 0;
    b->nones.push_back(n);
    return 1;
  }

  // BB:AAAA CTX at tokens 1 and 2.
  int key_at(const Line& l, const char* usage, uint8_t* bank, uint16_t* address, Context* c) {
    uint16_t hi;
    if (l.tokens.size() < 3 || !parse_bank_range(word(l, 1), bank, address, &hi) || hi != *address)
      return fail(l.number, std::string("expected ") + usage);
    return context(l, 2, c);
  }

  int entry_line(const Line& l) {
    Entry e;
    e.line = l.number;
    const char* form = "'entry BB:AAAA CTX [D HHHH] [DB HH] # reason'";
    const std::string usage = std::string("expected ") + form;
    if (!key_at(l, form, &e.bank, &e.address, &e.ctx)) return 0;
    size_t i = 3;
    uint32_t v;
    if (i + 1 < l.tokens.size() && word(l, i) == "D") {
      if (word(l, i + 1).size() != 4 || !parse_hex(word(l, i + 1), 4, &v)) return fail(l.number, usage);
      e.has_d = true;
      e.d = uint16_t(v);
      i += 2;
    }
    if (i + 1 < l.tokens.size() && word(l, i) == "DB") {
      if (word(l, i + 1).size() != 2 || !parse_hex(word(l, i + 1), 2, &v)) return fail(l.number, usage);
      e.has_db = true;
      e.db = uint8_t(v);
      i += 2;
    }
    if (l.tokens.size() != i) return fail(l.number, usage);
    if (l.comment.empty()) return fail(l.number, "an entry says why the trace starts there in a trailing comment");
    e.reason = l.comment;
    for (const Entry& other : m_->entries)
      if (other.bank == e.bank && other.address == e.address && other.ctx == e.ctx)
        return fail(l.number, "entry stated twice (first at line " + std::to_string(other.line) + ")");
    m_->entries.push_back(e);
    return 1;
  }

  int state_line(const Line& l) {
    StateCheck s;
    s.line = l.number;
    const char* form = "'state BB:AAAA CTX D HHHH # reason' or 'state BB:AAAA CTX DB HH # reason'";
    const std::string usage = std::string("expected ") + form;
    if (!key_at(l, form, &s.bank, &s.address, &s.ctx)) return 0;
    if (l.tokens.size() != 5 || (word(l, 3) != "D" && word(l, 3) != "DB")) return fail(l.number, usage);
    s.db = word(l, 3) == "DB";
    uint32_t v;
    if (word(l, 4).size() != (s.db ? 2u : 4u) || !parse_hex(word(l, 4), s.db ? 2 : 4, &v)) return fail(l.number, usage);
    s.value = uint16_t(v);
    if (l.comment.empty()) return fail(l.number, "a 'state' line says what relies on the value in a trailing comment");
    s.reason = l.comment;
    for (const StateCheck& other : m_->states)
      if (other.bank == s.bank && other.address == s.address && other.ctx == s.ctx && other.db == s.db)
        return fail(l.number, std::string("'state ") + (s.db ? "DB" : "D") + "' stated twice for this key (first at line " +
                                  std::to_string(other.line) + ")");
    m_->states.push_back(s);
    return 1;
  }

  int call_line(const Line& l) {
    CallOut c;
    c.line = l.number;
    const char* usage = "'call BB:AAAA CTX returns CTX... [keeps D|DB...] # reason'";
    if (!key_at(l, usage, &c.bank, &c.address, &c.ctx)) return 0;
    if (l.tokens.size() < 5 || word(l, 3) != "returns") return fail(l.number, std::string("expected ") + usage);
    size_t i = 4;
    for (; i < l.tokens.size() && word(l, i) != "keeps"; ++i) {
      Context r;
      if (!context(l, i, &r)) return 0;
      if (c.returns & (1u << static_cast<unsigned>(r)))
        return fail(l.number, std::string("context ") + context_name(r) + " listed twice");
      c.returns |= 1u << static_cast<unsigned>(r);
    }
    if (!c.returns) return fail(l.number, std::string("expected ") + usage);
    if (i < l.tokens.size()) {
      if (i + 1 == l.tokens.size()) return fail(l.number, "'keeps' names D, DB or both");
      for (++i; i < l.tokens.size(); ++i) {
        const uint8_t bit = word(l, i) == "D" ? kKeepD : word(l, i) == "DB" ? kKeepDb : 0;
        if (!bit) return fail(l.number, "'keeps' names D, DB or both, not '" + word(l, i) + "'");
        if (c.keeps & bit) return fail(l.number, "'" + word(l, i) + "' kept twice");
        c.keeps |= bit;
      }
    }
    if (l.comment.empty()) return fail(l.number, "a 'call' line says where the call goes in a trailing comment");
    c.reason = l.comment;
    for (const CallOut& other : m_->calls)
      if (other.bank == c.bank && other.address == c.address && other.ctx == c.ctx)
        return fail(l.number, "'call' stated twice for this key (first at line " + std::to_string(other.line) + ")");
    m_->calls.push_back(c);
    return 1;
  }

  int directive(const Line& l) {
    if (l.indented) return member(l);
    open_ = Open::None;
    const std::string& w = word(l, 0);
    if (w != "surface" && m_->name.empty()) return fail(l.number, "the first directive must be 'surface NAME'");
    if (w == "surface") {
      if (!need_count(l, 2)) return 0;
      if (!m_->name.empty()) return fail(l.number, "'surface' stated twice");
      for (char c : word(l, 1))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
          return fail(l.number, "a surface name is lower-case letters, digits and '_'");
      m_->name = word(l, 1);
      return 1;
    }
    if (w == "family") {
      if (!need_count(l, 2)) return 0;
      if (m_->family_line) return fail(l.number, "'family' stated twice");
      const std::string& f = word(l, 1);
      if (f == "reentry") m_->family = Family::Reentry;
      else if (f == "rom_wide") m_->family = Family::RomWide;
      else if (f == "step") m_->family = Family::Step;
      else return fail(l.number, "unknown family '" + f + "' (reentry, rom_wide or step)");
      m_->family_line = l.number;
      return 1;
    }
    if (w == "step" || w == "membership") {
      if (!need_count(l, 2)) return 0;
      std::string& slot = w == "step" ? m_->step_name : m_->membership_name;
      if (!slot.empty()) return fail(l.number, "'" + w + "' stated twice");
      slot = word(l, 1);
      return 1;
    }
    if (w == "default") {
      if (l.tokens.size() != 2 || !l.tokens[1].quoted) return fail(l.number, "expected 'default \"TEXT\"'");
      if (!m_->default_text.empty()) return fail(l.number, "'default' stated twice");
      m_->default_text = word(l, 1);
      return 1;
    }
    if (w == "keys") return keys_line(l, &m_->keys, m_->ctx_keys);
    if (w == "duals") {
      uint32_t n;
      if (l.tokens.size() != 2 || !parse_decimal(word(l, 1), &n)) return fail(l.number, "expected 'duals N'");
      return set_once(&m_->duals, n, l.number, "duals");
    }
    if (w == "check") {
      if (l.tokens.size() == 3 && word(l, 1) == "bytes" && l.tokens[2].quoted) {
        if (m_->check_line) return fail(l.number, "'check bytes' stated twice (first at line " + std::to_string(m_->check_line) + ")");
        if (word(l, 2).empty()) return fail(l.number, "'check bytes' needs the text of a changed byte");
        m_->check_text = word(l, 2);
        m_->check_line = l.number;
        return 1;
      }
      if (l.tokens.size() != 2 || word(l, 1) != "targets")
        return fail(l.number, "expected 'check targets' or 'check bytes \"TEXT\"'");
      m_->check_targets = true;
      return 1;
    }
    if (w == "copy") return copy_line(l);
    if (w == "outside") {
      Outside o;
      uint32_t n;
      if (l.tokens.size() != 5 || (word(l, 1) != "family" && word(l, 1) != "surface") || word(l, 3) != "keys" ||
          !parse_decimal(word(l, 4), &n))
        return fail(l.number, "expected 'outside family|surface NAME keys N'");
      o.is_family = word(l, 1) == "family";
      o.name = word(l, 2);
      o.keys = n;
      o.line = l.number;
      m_->outside.push_back(o);
      return 1;
    }
    if (w == "same") {
      SameSurface x;
      x.line = l.number;
      if (l.tokens.size() != 4 || word(l, 1) != "surface" || l.tokens[2].quoted ||
          !parse_bank_range(word(l, 3), &x.bank, &x.lo, &x.hi) || x.lo > x.hi)
        return fail(l.number, "expected 'same surface NAME BB:SSSS-EEEE' with SSSS <= EEEE");
      x.name = word(l, 2);
      if (x.name == m_->name) return fail(l.number, "'same surface' names this surface itself");
      m_->same.push_back(x);
      return 1;
    }
    if (w == "shares") return shares_line(l);
    if (w == "cycles") return cycles_line(l);
    if (w == "sites") {
      if (l.tokens.size() != 3 || word(l, 1) != "from" || l.tokens[2].quoted)
        return fail(l.number, "expected 'sites from NAME'");
      if (word(l, 2) == m_->name) return fail(l.number, "'sites from' names this surface itself");
      for (const SitesFrom& other : m_->sites_from)
        if (other.name == word(l, 2))
          return fail(l.number, "'sites from " + other.name + "' stated twice (first at line " +
                                    std::to_string(other.line) + ")");
      m_->sites_from.push_back({word(l, 2), l.number});
      return 1;
    }
    if (w == "entry") return entry_line(l);
    if (w == "state") return state_line(l);
    if (w == "call") return call_line(l);
    if (w == "shard" || w == "window") return block(l, w == "shard");
    if (w == "group") return group_directive(l);
    if (w == "expect") return expect_line(l);
    if (w == "stretch" || w == "run") return stretch(l, w == "run");
    if (w == "dual") {
      Dual d;
      d.line = l.number;
      uint16_t hi;
      if (l.tokens.size() < 4 || !parse_bank_range(word(l, 1), &d.bank, &d.address, &hi) || hi != d.address)
        return fail(l.number, "expected 'dual BB:AAAA CTX CTX...'");
      for (size_t i = 2; i < l.tokens.size(); ++i) {
        Context c;
        if (!context(l, i, &c)) return 0;
        for (Context seen : d.contexts)
          if (seen == c) return fail(l.number, std::string("context ") + context_name(c) + " listed twice");
        d.contexts.push_back(c);
      }
      m_->dual_list.push_back(d);
      return 1;
    }
    if (w == "site" || w == "high-first" || w == "indirect" || w == "skip" || w == "operand") return site(l);
    if (w == "occurs") return occurs_line(l, true);
    if (w == "nocycle") {
      NoCycle n;
      n.line = l.number;
      if (l.tokens.size() < 3 || !context(l, 1, &n.ctx)) {
        if (!error_->empty()) return 0;
        return fail(l.number, "expected 'nocycle CTX BB:SSSS-EEEE [keys N]'");
      }
      if (!parse_bank_range(word(l, 2), &n.bank, &n.lo, &n.hi) || n.lo > n.hi)
        return fail(l.number, "expected 'nocycle CTX BB:SSSS-EEEE [keys N]'");
      if (!trailing_keys(l, 3, &n.keys)) return 0;
      m_->nocycles.push_back(n);
      return 1;
    }
    return fail(l.number, "unknown directive '" + w + "'");
  }

  // shares NAME [BB:SSSS-EEEE...]
  int shares_line(const Line& l) {
    const char* usage = "expected 'shares NAME [BB:SSSS-EEEE...]' with SSSS <= EEEE";
    if (l.tokens.size() < 2 || l.tokens[1].quoted) return fail(l.number, usage);
    Shares x;
    x.name = word(l, 1);
    x.line = l.number;
    if (x.name == m_->name) return fail(l.number, "'shares' names this surface itself");
    for (const Shares& other : m_->shares)
      if (other.name == x.name)
        return fail(l.number, "'shares " + other.name + "' stated twice (first at line " + std::to_string(other.line) + ")");
    for (size_t i = 2; i < l.tokens.size(); ++i) {
      BankRange r;
      if (l.tokens[i].quoted || !parse_bank_range(word(l, i), &r.bank, &r.lo, &r.hi) || r.lo > r.hi)
        return fail(l.number, usage);
      for (const BankRange& other : x.ranges)
        if (other.bank == r.bank && r.lo <= other.hi && other.lo <= r.hi)
          return fail(l.number, "the range " + word(l, i) + " overlaps another of the line");
      x.ranges.push_back(r);
    }
    m_->shares.push_back(x);
    return 1;
  }

  // cycles N | cycles BB N | cycles BB CTX N | cycles value V N
  int cycles_line(const Line& l) {
    CycleCounts& t = m_->cycles;
    const char* usage = "expected 'cycles N', 'cycles BB [CTX] N' or 'cycles value V N'";
    uint32_t n, v;
    const size_t count = l.tokens.size();
    if (count < 2 || count > 4 || !parse_decimal(word(l, count - 1), &n)) return fail(l.number, usage);
    if (count == 2) return set_once(&t.entries, n, l.number, "cycles");
    if (word(l, 1) == "value") {
      if (count != 4 || !parse_decimal(word(l, 2), &v) || v < 1 || v > 15)
        return fail(l.number, "expected 'cycles value V N' with V from 1 to 15");
      return set_once(&t.values[v], n, l.number, ("cycles value " + word(l, 2)).c_str());
    }
    uint32_t bank;
    if (word(l, 1).size() != 2 || !parse_hex(word(l, 1), 2, &bank)) return fail(l.number, usage);
    if (count == 3) return set_once(&t.banks[uint8_t(bank)], n, l.number, ("cycles " + word(l, 1)).c_str());
    Context c;
    if (!context(l, 2, &c)) return 0;
    return set_once(&t.bank_contexts[uint8_t(bank)][int(c)], n, l.number,
                    ("cycles " + word(l, 1) + " " + context_name(c)).c_str());
  }

  // The banks and the values add up to the total, a bank's contexts to the bank's count.
  int cycle_sums() {
    const CycleCounts& t = m_->cycles;
    auto sum_of = [&](const auto& lines, const std::string& what) {
      if (lines.empty() || !t.entries.given()) return 1;
      uint32_t sum = 0;
      for (const auto& [k, stated] : lines) sum += stated.value;
      if (sum == t.entries.value) return 1;
      return fail(t.entries.line, "cycles " + std::to_string(t.entries.value) + " but its " + what +
                                      " add up to " + std::to_string(sum));
    };
    if (!sum_of(t.banks, "banks") || !sum_of(t.values, "values")) return 0;
    for (const auto& [bank, per] : t.bank_contexts) {
      auto it = t.banks.find(bank);
      if (it == t.banks.end()) continue;
      uint32_t sum = 0;
      for (const Stated& s : per) sum += s.value;
      if (sum != it->second.value)
        return fail(it->second.line, "cycles " + hex(bank, 2) + " " + std::to_string(it->second.value) +
                                         " but its contexts add up to " + std::to_string(sum));
    }
    return 1;
  }

  // copy 7E:SSSS-EEEE from BB:AAAA
  int copy_line(const Line& l) {
    Copy c;
    c.line = l.number;
    uint16_t src_hi;
    const char* usage = "expected 'copy 7E:SSSS-EEEE from BB:AAAA' with SSSS <= EEEE";
    if (l.tokens.size() != 4 || word(l, 2) != "from" || !parse_bank_range(word(l, 1), &c.bank, &c.lo, &c.hi) ||
        c.lo > c.hi || !parse_bank_range(word(l, 3), &c.src_bank, &c.src, &src_hi) || src_hi != c.src)
      return fail(l.number, usage);
    if (!wram_bank(c.bank))
      return fail(l.number, "a copy fills work RAM: its destination lies in bank $7E or $7F, not $" + hex(c.bank, 2));
    const uint32_t src_end = uint32_t(c.src) + (c.hi - c.lo);
    const std::string rule = ": a copy comes from one LoROM bank's $8000-$FFFF";
    if (src_end > 0xFFFF)
      return fail(l.number, "the copy's " + std::to_string(c.hi - c.lo + 1) + " bytes from " +
                                addr_text(c.src_bank, c.src) + " run past " + addr_text(c.src_bank, 0xFFFF) + rule);
    if (wram_bank(c.src_bank) || c.src < 0x8000)
      return fail(l.number, "the copy's source " + addr_text(c.src_bank, c.src) + "-" + hex(src_end, 4) + rule);
    for (const Copy& other : m_->copies)
      if (other.bank == c.bank && c.lo <= other.hi && other.lo <= c.hi)
        return fail(l.number, "the copy overlaps the one at line " + std::to_string(other.line));
    m_->copies.push_back(c);
    return 1;
  }

  int block(const Line& l, bool shard) {
    Block b;
    b.line = l.number;
    if (l.tokens.size() < 2 || !parse_bank_range(word(l, 1), &b.bank, &b.lo, &b.hi))
      return fail(l.number, shard ? "expected 'shard BB:PPPP [keys N]'" : "expected 'window BB:SSSS-EEEE [keys N]'");
    if (shard) {
      if (b.lo != b.hi || (b.lo & 0x3FF) != 0) return fail(l.number, "a shard starts on a 1 KB page: BB:PPPP");
      b.hi = uint16_t(b.lo + 0x3FF);
    } else if (b.lo > b.hi) {
      return fail(l.number, "a window needs SSSS <= EEEE");
    }
    if (!suffixes(l, 2, &b.keys, shard ? nullptr : &b.group, nullptr, shard ? &b.traced : nullptr)) return 0;
    std::vector<Block>& list = shard ? m_->shards : m_->windows;
    if (shard)
      for (const Block& other : list)
        if (other.bank == b.bank && other.lo == b.lo)
          return fail(l.number, "shard stated twice (first at line " + std::to_string(other.line) + ")");
    list.push_back(b);
    block_ = &list.back();
    block_is_shard_ = shard;
    open_ = Open::Block;
    return 1;
  }

  int stretch(const Line& l, bool single) {
    Stretch s;
    s.line = l.number;
    size_t i = 1;
    Part p;
    p.line = l.number;
    if (single) {
      if (l.tokens.size() < 3 || !context(l, 1, &p.ctx)) {
        if (!error_->empty()) return 0;
        return fail(l.number, "expected 'run CTX BB:SSSS[-EEEE] [keys N]'");
      }
      i = 2;
    }
    if (l.tokens.size() <= i || !parse_bank_range(word(l, i), &s.bank, &s.first, &s.last) || s.first > s.last)
      return fail(l.number, single ? "expected 'run CTX BB:SSSS[-EEEE] [keys N]' with SSSS <= EEEE"
                                   : "expected 'stretch BB:SSSS-EEEE [keys N]' with SSSS <= EEEE");
    if (!suffixes(l, i + 1, &s.keys, nullptr, &s, nullptr)) return 0;
    if (single) {
      p.first = s.first;
      p.last = s.last;
      p.keys = s.keys;
      s.parts.push_back(p);
    } else {
      open_ = Open::Stretch;
    }
    m_->stretches.push_back(s);
    return 1;
  }

  int group_directive(const Line& l) {
    Block g;
    g.line = l.number;
    if (l.tokens.size() < 2 || l.tokens[1].quoted) return fail(l.number, "expected 'group NAME [keys N]'");
    g.group = word(l, 1);
    for (const Block& other : m_->groups)
      if (other.group == g.group)
        return fail(l.number, "group '" + g.group + "' stated twice (first at line " + std::to_string(other.line) + ")");
    if (!trailing_keys(l, 2, &g.keys)) return 0;
    m_->groups.push_back(g);
    block_ = &m_->groups.back();
    open_ = Open::Group;
    return 1;
  }

  int expect_line(const Line& l) {
    Expect e;
    e.line = l.number;
    uint16_t hi;
    if (l.tokens.size() < 4 || !parse_bank_range(word(l, 1), &e.bank, &e.address, &hi) || hi != e.address)
      return fail(l.number, "expected 'expect BB:AAAA CTX HH...'");
    if (!context(l, 2, &e.ctx)) return 0;
    size_t i = 3;
    if (!expect_bytes(l, &i, &e.bytes, nullptr, nullptr)) return 0;
    if (i != l.tokens.size()) return fail(l.number, "unexpected '" + word(l, i) + "' after the instruction bytes");
    for (const Expect& other : m_->expects)
      if (other.bank == e.bank && other.address == e.address && other.ctx == e.ctx)
        return fail(l.number, "expect stated twice for this key (first at line " + std::to_string(other.line) + ")");
    m_->expects.push_back(e);
    return 1;
  }

  int site(const Line& l) {
    Site s;
    s.line = l.number;
    const std::string& w = word(l, 0);
    s.kind = w == "site"         ? SiteKind::Handler
             : w == "high-first" ? SiteKind::HighFirst
             : w == "skip"       ? SiteKind::Skip
             : w == "operand"    ? SiteKind::Operand
                                 : SiteKind::Indirect;
    uint16_t hi;
    if (l.tokens.size() < 3 || !parse_bank_range(word(l, 1), &s.bank, &s.address, &hi) || hi != s.address)
      return fail(l.number, "expected '" + w + " BB:AAAA CTX ...'");
    if (!context(l, 2, &s.ctx)) return 0;
    size_t i = 3;
    bool skip_to = false;
    while (i < l.tokens.size()) {
      const std::string& key = word(l, i++);
      if (key == "expect") {
        if (!expect_bytes(l, &i, &s.expect, &s.expect_any, &s.expect_also)) return 0;
      } else if (key == "handler" && s.kind == SiteKind::Handler && i < l.tokens.size()) {
        s.handler = word(l, i++);
      } else if (key == "if" && s.kind == SiteKind::Skip && s.predicate.empty() && i < l.tokens.size() &&
                 identifier(word(l, i))) {
        s.predicate = word(l, i++);
      } else if (key == "to" && s.kind == SiteKind::Skip && i < l.tokens.size()) {
        uint32_t t;
        if (word(l, i).size() != 4 || !parse_hex(word(l, i), 4, &t)) return fail(l.number, "expected 'to TTTT'");
        s.skip_to = uint16_t(t);
        skip_to = true;
        ++i;
      } else if (key == "targets" && s.kind == SiteKind::Indirect) {
        uint32_t t;
        while (i < l.tokens.size() && word(l, i).size() == 4 && parse_hex(word(l, i), 4, &t)) {
          s.targets.push_back(uint16_t(t));
          ++i;
        }
      } else if (key == "fail" && s.kind == SiteKind::Indirect && i < l.tokens.size() && l.tokens[i].quoted) {
        s.fail_text = word(l, i++);
      } else if (key == "domain" && s.kind == SiteKind::Indirect) {
        s.has_domain = true;
        if (word(l, i) == "even") {
          s.domain_even = true;
          ++i;
        }
        uint32_t lo, hi16;
        if (i + 3 > l.tokens.size() || !parse_hex(word(l, i), 4, &lo) || !parse_hex(word(l, i + 1), 4, &hi16) ||
            lo > hi16 || !l.tokens[i + 2].quoted)
          return fail(l.number, "expected 'domain [even] LO HI \"TEXT\"' with LO <= HI");
        s.domain_lo = uint16_t(lo);
        s.domain_hi = uint16_t(hi16);
        s.domain_text = word(l, i + 2);
        i += 3;
      } else {
        return fail(l.number, "unexpected '" + key + "' in '" + w + "'");
      }
    }
    if (s.expect.empty()) return fail(l.number, "a special site needs 'expect' with its instruction bytes");
    if (s.kind == SiteKind::Handler && s.handler.empty()) return fail(l.number, "a site needs 'handler NAME'");
    if (s.kind == SiteKind::Skip && (s.predicate.empty() || !skip_to))
      return fail(l.number, "a skip site needs 'if NAME' and 'to TTTT'");
    if (s.kind == SiteKind::Indirect && (s.targets.empty() || s.fail_text.empty()))
      return fail(l.number, "an indirect site needs 'targets TTTT...' and 'fail \"TEXT\"'");
    if (l.comment.empty()) return fail(l.number, "a special site says why it is special in a trailing comment");
    s.reason = l.comment;
    bool several = false;
    for (const std::vector<uint8_t>& also : s.expect_also) several = several || !also.empty();
    if (s.kind == SiteKind::Operand) {
      if (s.expect.size() != 1 || s.expect_any || several)
        return fail(l.number, "an operand site expects its opcode alone: 'expect HH'");
      if (instruction_length(s.expect[0], s.ctx) < 2)
        return fail(l.number, std::string("the site's ") + kind_name(opcode_info(s.expect[0]).kind) + " (opcode $" +
                                  hex(s.expect[0], 2) + ") has no operand under " + context_name(s.ctx));
      if (!wram_bank(s.bank)) return fail(l.number, "an operand site reads its operand from work RAM: banks $7E-$7F");
    } else if (!(s.expect_any & 1)) {
      // Known opcodes fix the length here; behind ?? the walk checks it against the image.
      std::vector<uint8_t> opcodes = {s.expect[0]};
      opcodes.insert(opcodes.end(), s.expect_also[0].begin(), s.expect_also[0].end());
      for (uint8_t op : opcodes) {
        const unsigned len = instruction_length(op, s.ctx);
        if (len != s.expect.size())
          return fail(l.number, std::string("the site's ") + kind_name(opcode_info(op).kind) + " (opcode $" +
                                    hex(op, 2) + ") takes " + std::to_string(len) + " bytes under " +
                                    context_name(s.ctx) + ", the manifest gives " + std::to_string(s.expect.size()));
      }
    }
    for (const Site& other : m_->sites)
      if (other.bank == s.bank && other.address == s.address && other.ctx == s.ctx)
        return fail(l.number, "special site stated twice (first at line " + std::to_string(other.line) + ")");
    m_->sites.push_back(s);
    return 1;
  }

  struct OccursTokens {
    CaseFilter f;
    std::string kinds, value, group;
    std::vector<std::string> widths, forms;
  };

  static bool kind_list_token(const std::string& w) {
    if (w.size() < 2) return false;
    for (char c : w)
      if (!((c >= 'A' && c <= 'Z') || c == ',')) return false;
    return true;
  }

  // [KIND,...] [WIDTH...] [FORM...] [$VALUE] from token i up to the count.
  int occurs_tokens(const Line& l, size_t i, size_t end, OccursTokens* out) {
    CaseFilter& f = out->f;
    for (; i < end; ++i) {
      const std::string& w = word(l, i);
      if (l.tokens[i].quoted) return fail(l.number, "unexpected quoted text in an 'occurs' line");
      if (kind_list_token(w)) {
        if (!out->kinds.empty()) return fail(l.number, "the kinds of an 'occurs' line are one list: KIND,KIND...");
        size_t at = 0;
        for (;;) {
          const size_t comma = w.find(',', at);
          const std::string name = w.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
          Kind k;
          if (!kind_parse(name.c_str(), &k)) return fail(l.number, "unknown kind '" + name + "'");
          if (f.kinds.test(int(k))) return fail(l.number, "kind " + name + " listed twice");
          f.kinds.set(int(k));
          if (comma == std::string::npos) break;
          at = comma + 1;
        }
        out->kinds = w;
      } else if (w == "16-bit" || w == "8-bit" || w == "m16" || w == "m8" || w == "x16" || w == "x8") {
        uint8_t& slot = w[0] == 'm' ? f.m_width : w[0] == 'x' ? f.x_width : f.width;
        if (slot) return fail(l.number, "width '" + w + "' stated twice");
        slot = w.find("16") != std::string::npos ? 16 : 8;
        out->widths.push_back(w);
      } else if (w[0] == '$') {
        uint32_t v;
        if (f.has_value || !parse_hex(w.substr(1), 4, &v))
          return fail(l.number, "expected one immediate value '$HH' or '$HHHH'");
        f.has_value = true;
        f.value = uint16_t(v);
        out->value = w;
      } else {
        uint32_t mask = 0;
        for (int k = 0; k < kForms; ++k)
          if (w == "mem" ? form_is_memory(Form(k)) : w == form_name(Form(k))) mask |= 1u << k;
        if (!mask) return fail(l.number, "unknown form '" + w + "'");
        if (f.forms & mask) return fail(l.number, "form '" + w + "' stated twice");
        f.forms |= mask;
        out->forms.push_back(w);
      }
    }
    return 1;
  }

  // occurs [in GROUP] FILTER N, or (indented) FILTER N narrowing the last 'occurs' line down.
  int occurs_line(const Line& l, bool header) {
    size_t i = header ? 1 : 0;
    const size_t n = l.tokens.size();
    OccursTokens t;
    if (header && word(l, i) == "in") {
      if (i + 1 >= n || l.tokens[i + 1].quoted) return fail(l.number, "expected 'occurs in GROUP ...'");
      t.group = word(l, i + 1);
      i += 2;
    }
    Occurs o;
    o.line = l.number;
    if (i >= n || l.tokens[n - 1].quoted || !parse_decimal(word(l, n - 1), &o.count))
      return fail(l.number, "an 'occurs' line ends with its count of cases");
    if (!occurs_tokens(l, i, n - 1, &t)) return 0;
    if (!header) {
      const int parent = occurs_parent_;
      const Occurs& p = m_->occurs[size_t(parent)];
      const OccursTokens& pt = occurs_head_;
      const CaseFilter& pf = pt.f;
      for (int k = 0; k < kKinds; ++k)
        if (t.f.kinds.test(k) && pf.kinds.any() && !pf.kinds.test(k))
          return fail(l.number, std::string(kind_name(Kind(k))) + " is not among the kinds of line " +
                                    std::to_string(p.line));
      if (t.f.forms && pf.forms && (t.f.forms & ~pf.forms))
        return fail(l.number, "a form of this line is not among the forms of line " + std::to_string(p.line));
      if ((pf.has_value && t.f.has_value) || (pf.width && t.f.width) || (pf.m_width && t.f.m_width) ||
          (pf.x_width && t.f.x_width))
        return fail(l.number, "a width or value that line " + std::to_string(p.line) + " states already");
      // The line's conditions with those of the line it narrows down.
      if (t.kinds.empty()) t.kinds = pt.kinds;
      if (t.forms.empty()) t.forms = pt.forms;
      if (t.value.empty()) t.value = pt.value;
      t.widths.insert(t.widths.begin(), pt.widths.begin(), pt.widths.end());
      CaseFilter& f = t.f;
      if (f.kinds.none()) f.kinds = pf.kinds;
      if (!f.forms) f.forms = pf.forms;
      if (!f.width) f.width = pf.width;
      if (!f.m_width) f.m_width = pf.m_width;
      if (!f.x_width) f.x_width = pf.x_width;
      if (!f.has_value) {
        f.has_value = pf.has_value;
        f.value = pf.value;
      }
      o.parent = parent;
      o.group = p.group;
    } else {
      o.group = t.group;
    }
    std::string text = o.group.empty() ? "" : "in " + o.group;
    auto add = [&](const std::string& w) {
      if (w.empty()) return;
      if (!text.empty()) text += ' ';
      text += w;
    };
    add(t.kinds);
    for (const std::string& w : t.widths) add(w);
    for (const std::string& w : t.forms) add(w);
    add(t.value);
    o.text = text.empty() ? "every case" : text;
    o.filter = t.f;
    if (!filters_overlap(o.filter, o.filter)) return fail(l.number, "'" + o.text + "' names no instruction");
    for (const Occurs& other : m_->occurs) {
      if (header && other.parent < 0 && other.group == o.group && other.filter == o.filter)
        return fail(l.number, "'occurs " + o.text + "' stated twice (first at line " + std::to_string(other.line) + ")");
      if (!header && other.parent == o.parent && filters_overlap(other.filter, o.filter))
        return fail(l.number, "'" + o.text + "' counts cases that line " + std::to_string(other.line) +
                                  " counts as well");
    }
    m_->occurs.push_back(o);
    if (header) {
      occurs_parent_ = int(m_->occurs.size() - 1);
      occurs_head_ = t;
      open_ = Open::Occurs;
    }
    return 1;
  }

  // Each 'occurs' line with narrower lines adds them up to its count; its group exists.
  int occurs_sums() {
    for (size_t i = 0; i < m_->occurs.size(); ++i) {
      const Occurs& o = m_->occurs[i];
      if (o.parent >= 0) continue;
      if (!o.group.empty()) {
        bool known = false;
        for (const Block& g : m_->groups) known = known || g.group == o.group;
        if (!known) return fail(o.line, "'occurs' counts over the unknown group '" + o.group + "'");
      }
      bool any = false;
      uint32_t sum = 0;
      for (const Occurs& part : m_->occurs)
        if (part.parent == int(i)) {
          any = true;
          sum += part.count;
        }
      if (any && sum != o.count)
        return fail(o.line, "occurs " + o.text + " " + std::to_string(o.count) + " but its lines add up to " +
                                std::to_string(sum));
    }
    return 1;
  }

  // Load-time checks: the manifest's own totals and ranges agree.
  int finish(int last_line) {
    if (m_->name.empty()) return fail(last_line ? last_line : 1, "no 'surface' directive");
    if (!m_->family_line) return fail(1, "no 'family' directive");
    if (m_->default_text.empty()) return fail(1, "no 'default' failure text");
    if (m_->family == Family::Step) {
      if (m_->step_name.empty()) return fail(m_->family_line, "family step needs 'step NAME'");
      if (!m_->shards.empty()) return fail(m_->shards[0].line, "a step surface has no shards");
      if (!m_->sites_from.empty())
        return fail(m_->sites_from[0].line, "'sites from' takes the sites in the surface's shards; a step surface has none");
    } else {
      if (!m_->step_name.empty() || !m_->membership_name.empty())
        return fail(m_->family_line, "'step' and 'membership' belong to family step");
      if (m_->family == Family::RomWide && !m_->membership_name.empty())
        return fail(m_->family_line, "ROM-wide shards have no membership tests");
    }
    if (!trace_lines()) return 0;
    if (!work_ram_lines()) return 0;
    if (!context_sum(m_->keys, m_->ctx_keys, "surface")) return 0;
    for (const Block& b : m_->shards)
      if (!context_sum(b.keys, b.ctx_keys, "shard")) return 0;
    if (!shard_ranges()) return 0;
    for (const Block& b : m_->windows)
      if (!context_sum(b.keys, b.ctx_keys, "window")) return 0;
    if (!shard_sums()) return 0;
    if (!stretch_checks()) return 0;
    if (!stretch_sums()) return 0;
    if (!shard_parts()) return 0;
    if (m_->duals.given() && !m_->dual_list.empty() && m_->dual_list.size() != m_->duals.value)
      return fail(m_->duals.line, "duals " + std::to_string(m_->duals.value) + " but " +
                                      std::to_string(m_->dual_list.size()) + " 'dual' lines");
    if (!group_sums()) return 0;
    if (!occurs_sums()) return 0;
    if (!cycle_sums()) return 0;
    for (const Site& s : m_->sites)
      if (!covered(s.bank, s.address, s.ctx))
        return fail(s.line, "the site lies in no stretch part of its context");
    for (const Expect& e : m_->expects)
      if (!covered(e.bank, e.address, e.ctx))
        return fail(e.line, "the expected instruction lies in no stretch part of its context");
    for (const Stretch& s : m_->stretches) {
      if (!s.runs_on) continue;
      bool any = false;
      for (int c = 0; c < kContexts; ++c) any = any || covered(s.on_bank, s.on_address, Context(c));
      if (!any) return fail(s.line, "the stretch runs on to an address that lies in no stretch part");
    }
    for (const Dual& d : m_->dual_list)
      for (Context c : d.contexts)
        if (!covered(d.bank, d.address, c))
          return fail(d.line, std::string("the dual address lies in no stretch part of context ") + context_name(c));
    return 1;
  }

  // 'check bytes' needs every key in work RAM; every stretch in work RAM lies in the copies.
  int work_ram_lines() {
    if (m_->check_line) {
      const std::string why = "'check bytes' (line " + std::to_string(m_->check_line) +
                              ") compares work RAM, but this lies in bank $";
      for (const Block& b : m_->shards)
        if (!wram_bank(b.bank)) return fail(b.line, why + hex(b.bank, 2));
      for (const Stretch& s : m_->stretches)
        if (!wram_bank(s.bank)) return fail(s.line, why + hex(s.bank, 2));
    }
    for (const Stretch& s : m_->stretches) {
      if (!wram_bank(s.bank)) continue;
      for (uint32_t a = s.first; a <= s.last; ++a)
        if (!manifest_copy(*m_, s.bank, uint16_t(a)))
          return fail(s.line, "no copy covers " + addr_text(s.bank, uint16_t(a)) +
                                  ": work-RAM code comes from the image through a 'copy' line");
    }
    return 1;
  }

  // Entries, calls and traced shards belong to family reentry and lie in the surface's shards; a
  // call line in work RAM names the target of the calls.
  int trace_lines() {
    if (m_->family != Family::Reentry) {
      if (!m_->entries.empty()) return fail(m_->entries[0].line, "'entry' belongs to family reentry");
      if (!m_->calls.empty()) return fail(m_->calls[0].line, "'call' belongs to family reentry");
      if (!m_->states.empty()) return fail(m_->states[0].line, "'state' belongs to family reentry");
      for (const Block& b : m_->shards)
        if (b.traced) return fail(b.line, "'traced' belongs to family reentry");
    }
    for (const Entry& e : m_->entries)
      if (!manifest_shard(*m_, e.bank, e.address)) return fail(e.line, "the entry lies in no shard of the surface");
    for (CallOut& c : m_->calls) {
      c.target = c.bank == 0x7E || c.bank == 0x7F;
      if (!c.target && !manifest_shard(*m_, c.bank, c.address))
        return fail(c.line, "the call lies in no shard of the surface");
    }
    return 1;
  }

  // A shard's ranges against its counts: the ranges of a context that all state their keys add up
  // to the shard's count of that context; a 'none' range holds no range's end.
  int shard_ranges() {
    for (const Block& b : m_->shards) {
      bool listed = false;
      for (int c = 0; c < kContexts; ++c) listed = listed || b.ctx_keys[c].given();
      for (int c = 0; c < kContexts; ++c) {
        bool any = false, all = true;
        uint32_t sum = 0;
        int first_line = 0;
        for (const KeyRange& r : b.ranges) {
          if (int(r.ctx) != c) continue;
          if (!any) first_line = r.line;
          any = true;
          all = all && r.keys.given();
          sum += r.keys.value;
        }
        const std::string ctx = context_name(Context(c));
        if (any && listed && !b.ctx_keys[c].given())
          return fail(first_line, "the " + ctx + " range lies in a shard that lists no " + ctx + " keys");
        if (any && all && b.ctx_keys[c].given() && sum != b.ctx_keys[c].value)
          return fail(b.ctx_keys[c].line, "shard keys " + ctx + " " + std::to_string(b.ctx_keys[c].value) +
                                              " but its " + ctx + " ranges add up to " + std::to_string(sum));
      }
      for (const NoKeys& n : b.nones)
        for (const KeyRange& r : b.ranges)
          if ((r.lo >= n.lo && r.lo <= n.hi) || (r.hi >= n.lo && r.hi <= n.hi))
            return fail(n.line, "the 'none' range holds an end of the range at line " + std::to_string(r.line));
    }
    return 1;
  }

  int context_sum(const Stated& total, const Stated* per, const char* what) {
    if (!total.given()) return 1;
    uint32_t sum = 0;
    bool any = false;
    for (int c = 0; c < kContexts; ++c)
      if (per[c].given()) {
        sum += per[c].value;
        any = true;
      }
    if (any && sum != total.value)
      return fail(total.line, std::string(what) + " keys " + std::to_string(total.value) +
                                  " but its contexts add up to " + std::to_string(sum));
    return 1;
  }

  // Each window of a group exists once, the group's windows do not overlap, and their counts add
  // up to the group's (a window that lists some contexts holds none of the others).
  int group_sums() {
    for (const Block& w : m_->windows) {
      if (w.group.empty()) continue;
      bool known = false;
      for (const Block& g : m_->groups) known = known || g.group == w.group;
      if (!known) return fail(w.line, "the window counts towards the unknown group '" + w.group + "'");
    }
    for (const Block& g : m_->groups) {
      if (!context_sum(g.keys, g.ctx_keys, "group")) return 0;
      std::vector<const Block*> members;
      for (const Block& w : m_->windows)
        if (w.group == g.group) {
          for (const Block* other : members)
            if (other->bank == w.bank && w.lo <= other->hi && other->lo <= w.hi)
              return fail(w.line, "the window overlaps the one at line " + std::to_string(other->line) +
                                      " in group '" + g.group + "'");
          members.push_back(&w);
        }
      if (members.empty()) return fail(g.line, "group '" + g.group + "' has no windows");
      bool all = true, listed = true;
      uint32_t sum = 0, per[kContexts] = {};
      for (const Block* w : members) {
        all = all && w->keys.given();
        sum += w->keys.value;
        bool any = false;
        for (int c = 0; c < kContexts; ++c) {
          any = any || w->ctx_keys[c].given();
          per[c] += w->ctx_keys[c].value;
        }
        listed = listed && any;
      }
      if (all && g.keys.given() && sum != g.keys.value)
        return fail(g.keys.line, "group '" + g.group + "' keys " + std::to_string(g.keys.value) +
                                     " but its windows add up to " + std::to_string(sum));
      if (!listed) continue;
      for (int c = 0; c < kContexts; ++c)
        if (g.ctx_keys[c].given() && per[c] != g.ctx_keys[c].value)
          return fail(g.ctx_keys[c].line, "group '" + g.group + "' keys " + context_name(Context(c)) + " " +
                                              std::to_string(g.ctx_keys[c].value) + " but its windows add up to " +
                                              std::to_string(per[c]));
    }
    return 1;
  }

  int shard_sums() {
    if (m_->shards.empty()) return 1;
    bool all = true;
    uint32_t sum = 0;
    for (const Block& b : m_->shards) {
      all = all && b.keys.given();
      sum += b.keys.value;
    }
    if (all && m_->keys.given() && sum != m_->keys.value)
      return fail(m_->keys.line, "surface keys " + std::to_string(m_->keys.value) + " but its shards add up to " +
                                     std::to_string(sum));
    // A shard that lists some of its contexts holds none of the others.
    bool listed = true;
    for (const Block& b : m_->shards) {
      bool any = false;
      for (int k = 0; k < kContexts; ++k) any = any || b.ctx_keys[k].given();
      listed = listed && any;
    }
    if (!listed) return 1;
    for (int c = 0; c < kContexts; ++c) {
      if (!m_->ctx_keys[c].given()) continue;
      uint32_t sum_c = 0;
      for (const Block& b : m_->shards) sum_c += b.ctx_keys[c].value;
      if (sum_c != m_->ctx_keys[c].value)
        return fail(m_->ctx_keys[c].line, std::string("surface keys ") + context_name(Context(c)) + " " +
                                              std::to_string(m_->ctx_keys[c].value) + " but its shards add up to " +
                                              std::to_string(sum_c));
    }
    return 1;
  }

  const Block* shard_of(uint8_t bank, uint16_t address) const { return manifest_shard(*m_, bank, address); }

  int stretch_checks() {
    for (Stretch& s : m_->stretches) {
      if (s.parts.empty()) return fail(s.line, "a stretch needs at least one indented part");
      if (s.parts.front().first != s.first || s.parts.back().last != s.last)
        return fail(s.line, "the stretch's range does not match its first and last part");
      for (size_t i = 1; i < s.parts.size(); ++i)
        if (s.parts[i].first <= s.parts[i - 1].last)
          return fail(s.parts[i].line, "parts of a stretch are in address order and do not overlap");
      bool all = true;
      uint32_t sum = 0;
      for (const Part& p : s.parts) {
        all = all && p.keys.given();
        sum += p.keys.value;
        if (m_->family != Family::Step &&
            (!shard_of(s.bank, p.first) || !shard_of(s.bank, p.last)))
          return fail(p.line, "the part lies outside the surface's shards");
        if (m_->family != Family::Step && (shard_of(s.bank, p.first)->traced || shard_of(s.bank, p.last)->traced))
          return fail(p.line, "the part lies in a traced shard, whose keys come from the trace");
      }
      if (s.parts.size() > 1 && all && s.keys.given() && sum != s.keys.value)
        return fail(s.line, "stretch keys " + std::to_string(s.keys.value) + " but its parts add up to " +
                                std::to_string(sum));
    }
    // Parts of one context never overlap.
    std::vector<const Part*> parts;
    std::vector<uint8_t> banks;
    for (const Stretch& s : m_->stretches)
      for (const Part& p : s.parts) {
        for (size_t i = 0; i < parts.size(); ++i)
          if (banks[i] == s.bank && parts[i]->ctx == p.ctx && p.first <= parts[i]->last && parts[i]->first <= p.last)
            return fail(p.line, std::string(context_name(p.ctx)) + " range overlaps the one at line " +
                                    std::to_string(parts[i]->line));
        parts.push_back(&p);
        banks.push_back(s.bank);
      }
    return 1;
  }

  // A shard's context counts and spans against the stretch parts inside it: the span runs from
  // the first part's start to the last part's end, and the part counts, when all are stated, add
  // up to the shard's. A part that crosses the shard's edge leaves that context unchecked.
  int shard_parts() {
    for (const Block& b : m_->shards) {
      if (b.traced) continue;
      bool listed = false;
      for (int c = 0; c < kContexts; ++c) listed = listed || b.ctx_keys[c].given();
      for (int c = 0; c < kContexts; ++c) {
        bool crossing = false, all = true, any = false;
        uint32_t sum = 0;
        uint16_t lo = 0xFFFF, hi = 0;
        int first_line = 0;
        for (const Stretch& s : m_->stretches)
          for (const Part& p : s.parts) {
            if (s.bank != b.bank || int(p.ctx) != c || p.last < b.lo || p.first > b.hi) continue;
            if (p.first < b.lo || p.last > b.hi) crossing = true;
            const Stated& k = s.parts.size() == 1 ? s.keys : p.keys;
            all = all && k.given();
            sum += k.value;
            if (!any) first_line = p.line;
            any = true;
            lo = std::min(lo, p.first);
            hi = std::max(hi, p.last);
          }
        const std::string ctx = context_name(Context(c));
        if (any && listed && !b.ctx_keys[c].given())
          return fail(first_line, "the " + ctx + " part lies in a shard that lists no " + ctx + " keys");
        if (crossing) continue;
        if (b.ctx_keys[c].given() && any && all && sum != b.ctx_keys[c].value)
          return fail(b.ctx_keys[c].line, "shard keys " + ctx + " " + std::to_string(b.ctx_keys[c].value) +
                                              " but its " + ctx + " parts add up to " + std::to_string(sum));
        const Span& sp = b.spans[c];
        if (sp.line && (!any || sp.lo != lo || sp.hi != hi))
          return fail(sp.line, "span " + ctx + " " + hex(sp.lo, 4) + "-" + hex(sp.hi, 4) + " but its " + ctx +
                                   " parts run " + (any ? hex(lo, 4) + "-" + hex(hi, 4) : std::string("nowhere")));
      }
    }
    return 1;
  }

  // The surface's totals against its stretches and the stated counts of its traced shards (a
  // traced shard counts per context when its stated contexts add up to its keys).
  int stretch_sums() {
    bool traced = false;
    for (const Block& b : m_->shards) traced = traced || b.traced;
    if (m_->stretches.empty() && !traced) return 1;
    bool all = true;
    uint32_t sum = 0;
    uint32_t per[kContexts] = {};
    for (const Stretch& s : m_->stretches) {
      all = all && s.keys.given();
      sum += s.keys.value;
    }
    bool all_parts = true;
    for (const Stretch& s : m_->stretches)
      for (const Part& p : s.parts) {
        const Stated& k = s.parts.size() == 1 ? s.keys : p.keys;
        all_parts = all_parts && k.given();
        per[int(p.ctx)] += k.value;
      }
    for (const Block& b : m_->shards) {
      if (!b.traced) continue;
      all = all && b.keys.given();
      sum += b.keys.value;
      uint32_t stated = 0;
      for (int c = 0; c < kContexts; ++c) {
        stated += b.ctx_keys[c].value;
        per[c] += b.ctx_keys[c].value;
      }
      all_parts = all_parts && b.keys.given() && stated == b.keys.value;
    }
    const std::string what = traced ? "stretches and traced shards" : "stretches";
    if (all && m_->keys.given() && sum != m_->keys.value)
      return fail(m_->keys.line, "surface keys " + std::to_string(m_->keys.value) + " but its " + what +
                                     " add up to " + std::to_string(sum));
    if (all_parts)
      for (int c = 0; c < kContexts; ++c)
        if (m_->ctx_keys[c].given() && per[c] != m_->ctx_keys[c].value)
          return fail(m_->ctx_keys[c].line, std::string("surface keys ") + context_name(Context(c)) + " " +
                                                std::to_string(m_->ctx_keys[c].value) + " but its " +
                                                (traced ? "stretch parts and traced shards" : "stretch parts") +
                                                " add up to " + std::to_string(per[c]));
    return 1;
  }

  bool covered(uint8_t bank, uint16_t address, Context c) const { return manifest_covers(*m_, bank, address, c); }

  std::string path_;
  Manifest* m_;
  std::string* error_;
  Open open_ = Open::None;
  Block* block_ = nullptr;
  bool block_is_shard_ = false;
  int occurs_parent_ = -1;
  OccursTokens occurs_head_;
};

}  // namespace

const char* family_name(Family f) {
  switch (f) {
    case Family::Reentry: return "reentry";
    case Family::RomWide: return "rom_wide";
    case Family::Step: return "step";
  }
  return "?";
}

bool filter_counts(const CaseFilter& f, const uint8_t* bytes, Context c) {
  const Kind kind = opcode_info(bytes[0]).kind;
  const Form form = operand_form(bytes[0]);
  if (f.kinds.any() && !f.kinds.test(int(kind))) return false;
  if (f.forms && !(f.forms & (1u << int(form)))) return false;
  if (f.width) {
    const Width w = kind_width(kind);
    if (w == Width::None) return false;
    if (f.width != ((w == Width::M ? ctx_m8(c) : ctx_x8(c)) ? 8 : 16)) return false;
  }
  if (f.m_width && f.m_width != (ctx_m8(c) ? 8 : 16)) return false;
  if (f.x_width && f.x_width != (ctx_x8(c) ? 8 : 16)) return false;
  if (f.has_value) {
    if (form != Form::Imm) return false;
    const unsigned len = instruction_length(bytes[0], c);
    const uint32_t v = bytes[1] | (len >= 3 ? uint32_t(bytes[2]) << 8 : 0u);
    if (v != f.value) return false;
  }
  return true;
}

bool filters_overlap(const CaseFilter& a, const CaseFilter& b) {
  if (a.has_value && b.has_value && a.value != b.value) return false;
  const uint16_t v = a.has_value ? a.value : b.value;
  for (int op = 0; op < 256; ++op) {
    const uint8_t code[4] = {uint8_t(op), uint8_t(v), uint8_t(v >> 8), 0};
    for (Context c : {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E})
      if (filter_counts(a, code, c) && filter_counts(b, code, c)) return true;
  }
  return false;
}

std::string where(const SourceLine& at) { return at.file + ":" + std::to_string(at.line); }

const Copy* manifest_copy(const Manifest& m, uint8_t bank, uint16_t address) {
  for (const Copy& c : m.copies)
    if (c.bank == bank && address >= c.lo && address <= c.hi) return &c;
  return nullptr;
}

const Block* manifest_shard(const Manifest& m, uint8_t bank, uint16_t address) {
  for (const Block& b : m.shards)
    if (b.bank == bank && address >= b.lo && address <= b.hi) return &b;
  return nullptr;
}

bool manifest_covers(const Manifest& m, uint8_t bank, uint16_t address, Context c) {
  const Block* shard = manifest_shard(m, bank, address);
  if (shard && shard->traced) return true;
  for (const Stretch& s : m.stretches)
    for (const Part& p : s.parts)
      if (s.bank == bank && p.ctx == c && address >= p.first && address <= p.last) return true;
  return false;
}

std::string site_where(const Manifest& m, const Site& s) {
  if (s.from.empty()) return where(m.at(s.line));
  return where(s.origin) + " via " + where(m.at(s.via_line));
}

std::string site_bytes_text(const Site& s) {
  std::string out;
  for (size_t i = 0; i < s.expect.size(); ++i) {
    out += (i ? " " : "") + (s.expect_any >> i & 1 ? "??" : hex(s.expect[i], 2));
    if (i < s.expect_also.size())
      for (uint8_t b : s.expect_also[i]) out += "|" + hex(b, 2);
  }
  return out;
}

bool site_bytes_match(const Site& s, const uint8_t* bytes) {
  for (size_t i = 0; i < s.expect.size(); ++i) {
    if (s.expect_any >> i & 1 || bytes[i] == s.expect[i]) continue;
    if (i >= s.expect_also.size() ||
        std::find(s.expect_also[i].begin(), s.expect_also[i].end(), bytes[i]) == s.expect_also[i].end())
      return false;
  }
  return true;
}

int import_sites(const std::vector<Manifest*>& run, std::string* error) {
  // Only a surface's own lines are taken, so the result does not depend on the order of the run.
  std::map<std::string, const Manifest*> by_name;
  std::map<std::string, std::vector<Site>> own;
  for (const Manifest* m : run) {
    by_name[m->name] = m;
    for (const Site& s : m->sites)
      if (s.from.empty()) own[m->name].push_back(s);
  }
  for (Manifest* m : run)
    for (const SitesFrom& f : m->sites_from) {
      auto found = by_name.find(f.name);
      if (found == by_name.end()) {
        *error = where(m->at(f.line)) + ": 'sites from' needs the manifest of surface " + f.name;
        return 0;
      }
      const Manifest& other = *found->second;
      for (const Site& s : own[f.name]) {
        if (!manifest_shard(*m, s.bank, s.address)) continue;
        const std::string key = addr_text(s.bank, s.address) + " " + context_name(s.ctx);
        for (const Site& mine : m->sites) {
          if (mine.bank != s.bank || mine.address != s.address || mine.ctx != s.ctx) continue;
          *error = site_where(*m, mine) + ": the site at " + key + " is also a site of surface " + f.name + " (" +
                   where(other.at(s.line)) + "), which 'sites from' at line " + std::to_string(f.line) + " takes";
          return 0;
        }
        Site copy = s;
        copy.from = f.name;
        copy.origin = other.at(s.line);
        copy.via_line = f.line;
        copy.line = f.line;
        if (!manifest_covers(*m, s.bank, s.address, s.ctx)) {
          *error = site_where(*m, copy) + ": the site at " + key + " lies in no stretch part of its context";
          return 0;
        }
        m->sites.push_back(copy);
      }
    }
  return 1;
}

int manifest_parse(const std::string& path, const std::string& text, Manifest* out, std::string* error) {
  *out = Manifest();
  out->path = path;
  error->clear();
  Parser parser(path, out, error);
  return parser.run(text);
}

int manifest_load(const std::string& path, Manifest* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return 0;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return manifest_parse(path, text.str(), out, error);
}

}  // namespace recomp
