// The directives of instruction bytes: an ordinary key's expected bytes and the special sites
// (handler, high-first, indirect, operand and skip).
#include "manifest_parser.h"

#include "recomp/hex.h"

namespace recomp {

int ManifestParser::read_expect(const Line& l) {
  Expect e;
  e.line = l.number;
  uint16_t hi;
  // Four tokens are the directive, the address, the context and at least one byte. Comparing both
  // ends refuses a real range, since an expectation belongs to one address.
  if (l.tokens.size() < 4 || !parse_bank_range(word(l, 1), &e.bank, &e.address, &hi) || hi != e.address)
    return fail(l.number, "expected 'expect BB:AAAA CTX HH...'");
  if (!context(l, 2, &e.ctx)) return 0;
  size_t i = 3;
  if (!expect_bytes(l, &i, &e.bytes, nullptr, nullptr)) return 0;
  if (i != l.tokens.size()) return fail(l.number, "unexpected '" + word(l, i) + "' after the instruction bytes");
  // Bank, address and context together form the key, so one address may have expectations under
  // several contexts.
  for (const Expect& other : m_->expects)
    if (other.bank == e.bank && other.address == e.address && other.ctx == e.ctx)
      return fail(l.number, "expect stated twice for this key (first at line " + std::to_string(other.line) + ")");
  m_->expects.push_back(e);
  return 1;
}

int ManifestParser::read_site(const Line& l) {
  Site s;
  s.line = l.number;
  const std::string& w = word(l, 0);
  // The last case takes any other word, which works because directive() sends just these five
  // here.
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
    // The keyword is consumed before the branches, so each starts at its first argument. Their
    // conditions also test the site's kind, and a keyword of another kind ends in the "unexpected"
    // error.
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
      // parse_hex takes shorter numbers too, so the size test is what demands four digits.
      if (word(l, i).size() != 4 || !parse_hex(word(l, i), 4, &t)) return fail(l.number, "expected 'to TTTT'");
      s.skip_to = uint16_t(t);
      skip_to = true;
      ++i;
    } else if (key == "targets" && s.kind == SiteKind::Indirect) {
      uint32_t t;
      // The list ends at the first token that is not four hex digits. "fail" has four letters and
      // ends it just because i and l are not hex digits; a new keyword such as "face" would be
      // read as a target.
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
      // The bounds test comes first because the quoted flag is read straight from the tokens,
      // without word(). LO may equal HI, for a domain of one value.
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
  // Required parts are checked after the loop because keywords may come in any order.
  if (s.expect.empty()) return fail(l.number, "a special site needs 'expect' with its instruction bytes");
  if (s.kind == SiteKind::Handler && s.handler.empty()) return fail(l.number, "a site needs 'handler NAME'");
  // The separate flag is needed because 0000 can be stated as a target, so a zero in s.skip_to
  // doesn't show that 'to' is absent.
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
    // A length of 2 means the opcode and at least one operand byte; anything shorter has nothing
    // to read.
    if (instruction_length(s.expect[0], s.ctx) < 2)
      return fail(l.number, std::string("the site's ") + kind_name(opcode_info(s.expect[0]).kind) + " (opcode $" +
                                hex(s.expect[0], 2) + ") has no operand under " + context_name(s.ctx));
    if (!wram_bank(s.bank)) return fail(l.number, "an operand site reads its operand from work RAM: banks $7E-$7F");
  } else if (!(s.expect_any & 1)) {
    // Known opcodes fix the length here; behind ?? the walk checks it against the image.
    std::vector<uint8_t> opcodes = {s.expect[0]};
    // Element 0 exists because expect_bytes() adds an entry to expect_also with each byte, and an
    // empty list was refused above.
    opcodes.insert(opcodes.end(), s.expect_also[0].begin(), s.expect_also[0].end());
    for (uint8_t op : opcodes) {
      const unsigned len = instruction_length(op, s.ctx);
      // All listed opcodes must have the stated length under this context. An immediate LDA, A9,
      // takes 3 bytes with a 16-bit accumulator and 2 with an 8-bit one, so the same bytes may
      // pass in one context and fail in another.
      if (len != s.expect.size())
        return fail(l.number, std::string("the site's ") + kind_name(opcode_info(op).kind) + " (opcode $" +
                                  hex(op, 2) + ") takes " + std::to_string(len) + " bytes under " +
                                  context_name(s.ctx) + ", the manifest gives " + std::to_string(s.expect.size()));
    }
  }
  // The kind is not compared, so a key holds one special site at most, whatever its directive.
  for (const Site& other : m_->sites)
    if (other.bank == s.bank && other.address == s.address && other.ctx == s.ctx)
      return fail(l.number, "special site stated twice (first at line " + std::to_string(other.line) + ")");
  m_->sites.push_back(s);
  return 1;
}

}  // namespace recomp
