// The trace's directives: where it starts, the register values it must carry to a key, and the
// calls that leave the image's ROM.
#include "manifest_parser.h"

namespace recomp {

// BB:AAAA CTX at tokens 1 and 2.
int ManifestParser::key_at(const Line& l, const char* usage, uint8_t* bank, uint16_t* address, Context* c) {
  uint16_t hi;
  if (l.tokens.size() < 3 || !parse_bank_range(word(l, 1), bank, address, &hi) || hi != *address)
    return fail(l.number, std::string("expected ") + usage);
  return context(l, 2, c);
}

int ManifestParser::read_entry(const Line& l) {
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

int ManifestParser::read_state(const Line& l) {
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

int ManifestParser::read_call(const Line& l) {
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

}  // namespace recomp
