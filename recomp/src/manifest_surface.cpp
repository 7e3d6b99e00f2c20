// The surface-wide directives: the surface's name, family, names, texts and totals, its
// work-RAM copies, its relations to other surfaces and the run's cycle table.
#include "manifest_parser.h"

#include "recomp/hex.h"

namespace recomp {

int ManifestParser::read_surface(const Line& l) {
  if (!need_count(l, 2)) return 0;
  if (!m_->name.empty()) return fail(l.number, "'surface' stated twice");
  for (char c : word(l, 1))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return fail(l.number, "a surface name is lower-case letters, digits and '_'");
  m_->name = word(l, 1);
  return 1;
}

int ManifestParser::read_family(const Line& l) {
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

// step NAME | membership NAME
int ManifestParser::read_step(const Line& l) {
  const std::string& w = word(l, 0);
  if (!need_count(l, 2)) return 0;
  std::string& slot = w == "step" ? m_->step_name : m_->membership_name;
  if (!slot.empty()) return fail(l.number, "'" + w + "' stated twice");
  slot = word(l, 1);
  return 1;
}

int ManifestParser::read_default(const Line& l) {
  if (l.tokens.size() != 2 || !l.tokens[1].quoted) return fail(l.number, "expected 'default \"TEXT\"'");
  if (!m_->default_text.empty()) return fail(l.number, "'default' stated twice");
  m_->default_text = word(l, 1);
  return 1;
}

int ManifestParser::read_keys(const Line& l) { return keys_line(l, &m_->keys, m_->ctx_keys); }

int ManifestParser::read_duals(const Line& l) {
  uint32_t n;
  if (l.tokens.size() != 2 || !parse_decimal(word(l, 1), &n)) return fail(l.number, "expected 'duals N'");
  return set_once(&m_->duals, n, l.number, "duals");
}

// check targets | check bytes "TEXT"
int ManifestParser::read_check(const Line& l) {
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

// copy 7E:SSSS-EEEE from BB:AAAA
int ManifestParser::read_copy(const Line& l) {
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

int ManifestParser::read_outside(const Line& l) {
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

int ManifestParser::read_same(const Line& l) {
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

// shares NAME [BB:SSSS-EEEE...]
int ManifestParser::read_shares(const Line& l) {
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

// sites from NAME
int ManifestParser::read_sites_from(const Line& l) {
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

// cycles N | cycles BB N | cycles BB CTX N | cycles value V N
int ManifestParser::read_cycles(const Line& l) {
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

}  // namespace recomp
