// The 'occurs' lines: counts of cases by kind, width, operand form and immediate value, and
// their sums; the filters they count with.
#include "manifest_parser.h"

namespace recomp {

namespace {

// Two or more capitals or commas mark a kind list, which keeps it apart from widths such as "m16"
// and values such as "$10". This test comes first, so a form name written wholly in capitals would
// not reach the form lookup.
bool kind_list_token(const std::string& w) {
  if (w.size() < 2) return false;
  for (char c : w)
    if (!((c >= 'A' && c <= 'Z') || c == ',')) return false;
  return true;
}

}  // namespace

// [KIND,...] [WIDTH...] [FORM...] [$VALUE] from token i up to the count.
int ManifestParser::occurs_tokens(const Line& l, size_t i, size_t end, OccursTokens* out) {
  // An unset field of the filter, whether zero or an empty set, puts no condition on a case. `out`
  // also keeps the words as written, for messages.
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
        // The set would absorb a repeat silently, so it is refused before the bit is set.
        if (f.kinds.test(int(k))) return fail(l.number, "kind " + name + " listed twice");
        f.kinds.set(int(k));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      out->kinds = w;
    } else if (w == "16-bit" || w == "8-bit" || w == "m16" || w == "m8" || w == "x16" || w == "x8") {
      // The first letter picks the slot: m16 and m8 test the context's m width, x16 and x8 its x
      // width, and the plain forms the width that the instruction's kind works with. Since
      // "16-bit" and "8-bit" share a slot, stating both is refused as well.
      uint8_t& slot = w[0] == 'm' ? f.m_width : w[0] == 'x' ? f.x_width : f.width;
      if (slot) return fail(l.number, "width '" + w + "' stated twice");
      slot = w.find("16") != std::string::npos ? 16 : 8;
      out->widths.push_back(w);
    } else if (w[0] == '$') {
      uint32_t v;
      // One to four digits are taken and just the number is kept, so $10 and $0010 are the same
      // condition.
      if (f.has_value || !parse_hex(w.substr(1), 4, &v))
        return fail(l.number, "expected one immediate value '$HH' or '$HHHH'");
      f.has_value = true;
      f.value = uint16_t(v);
      out->value = w;
    } else {
      uint32_t mask = 0;
      // "mem" sets the bits of all memory forms at once. A memory form named beside it then
      // overlaps the mask and is refused below.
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
int ManifestParser::read_occurs(const Line& l) {
  const bool header = !l.indented;
  // In "occurs in main LDA 8-bit 12" the filter starts at token 3 and the count is token 5. An
  // indented line has no directive word and starts at 0.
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
  // The test on i keeps a group name from serving as the count too: "occurs in 12" has no token
  // left after the group and fails.
  if (i >= n || l.tokens[n - 1].quoted || !parse_decimal(word(l, n - 1), &o.count))
    return fail(l.number, "an 'occurs' line ends with its count of cases");
  if (!occurs_tokens(l, i, n - 1, &t)) return 0;
  if (!header) {
    const int parent = occurs_parent_;
    // Needs a header stored earlier, at occurs_parent_. The reference points into the vector that
    // grows at the end of this method, so don't use it after the push_back.
    const Occurs& p = m_->occurs[size_t(parent)];
    const OccursTokens& pt = occurs_head_;
    const CaseFilter& pf = pt.f;
    // A narrower line may only pick from what its header lists; a header without kinds allows any.
    // The forms follow the same rule.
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
    // The header's widths go in front, so the text reads from the general condition to the
    // narrower one.
    t.widths.insert(t.widths.begin(), pt.widths.begin(), pt.widths.end());
    CaseFilter& f = t.f;
    // What this line leaves open comes from the header. What it states stands as it is, because
    // the checks above have made it a subset or a condition the header lacks.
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
  // Compared with itself, a filter overlaps exactly when some opcode in some context meets all its
  // conditions, so this refuses contradictory ones.
  if (!filters_overlap(o.filter, o.filter)) return fail(l.number, "'" + o.text + "' names no instruction");
  for (const Occurs& other : m_->occurs) {
    if (header && other.parent < 0 && other.group == o.group && other.filter == o.filter)
      return fail(l.number, "'occurs " + o.text + "' stated twice (first at line " + std::to_string(other.line) + ")");
    // Lines under one header are added up by occurs_sums(), so a case may fall under one of them
    // at most: "LDA" beside "8-bit" would count 8-bit LDAs twice. Headers may overlap each other;
    // just an equal filter over the same group is refused.
    if (!header && other.parent == o.parent && filters_overlap(other.filter, o.filter))
      return fail(l.number, "'" + o.text + "' counts cases that line " + std::to_string(other.line) +
                                " counts as well");
  }
  m_->occurs.push_back(o);
  // Indented lines leave this state alone, so all that follow narrow the same header and nesting
  // stays one level deep. An index is kept because the vector may move as it grows.
  if (header) {
    occurs_parent_ = int(m_->occurs.size() - 1);
    occurs_head_ = t;
    open_ = Open::Occurs;
  }
  return 1;
}

// Each 'occurs' line with narrower lines adds them up to its count; its group exists.
int ManifestParser::occurs_sums() {
  for (size_t i = 0; i < m_->occurs.size(); ++i) {
    const Occurs& o = m_->occurs[i];
    if (o.parent >= 0) continue;
    if (!o.group.empty()) {
      bool known = false;
      // Looked up after reading, so a group may be declared below the line that counts over it.
      // Narrower lines copy their header's group and need no check of their own.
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
    // Without `any`, a header that has no narrower lines would be held to a sum of 0. With them
    // the sum must match exactly: a header of 40 takes 25 and 15, not 25 alone.
    if (any && sum != o.count)
      return fail(o.line, "occurs " + o.text + " " + std::to_string(o.count) + " but its lines add up to " +
                              std::to_string(sum));
  }
  return 1;
}

bool filter_counts(const CaseFilter& f, const uint8_t* bytes, Context c) {
  const Kind kind = opcode_info(bytes[0]).kind;
  const Form form = operand_form(bytes[0]);
  if (f.kinds.any() && !f.kinds.test(int(kind))) return false;
  if (f.forms && !(f.forms & (1u << int(form)))) return false;
  if (f.width) {
    const Width w = kind_width(kind);
    // A kind without a register width fails a stated width, be it 8 or 16.
    if (w == Width::None) return false;
    if (f.width != ((w == Width::M ? ctx_m8(c) : ctx_x8(c)) ? 8 : 16)) return false;
  }
  if (f.m_width && f.m_width != (ctx_m8(c) ? 8 : 16)) return false;
  if (f.x_width && f.x_width != (ctx_x8(c) ? 8 : 16)) return false;
  if (f.has_value) {
    if (form != Form::Imm) return false;
    const unsigned len = instruction_length(bytes[0], c);
    // The low byte comes first: 34 12 reads as $1234 when the instruction has three bytes. A
    // two-byte one gives $34, so it cannot meet a value above $FF, and its third byte is not read.
    const uint32_t v = bytes[1] | (len >= 3 ? uint32_t(bytes[2]) << 8 : 0u);
    if (v != f.value) return false;
  }
  return true;
}

bool filters_overlap(const CaseFilter& a, const CaseFilter& b) {
  // The trial instruction below carries one operand, so two different values must be ruled out
  // first.
  if (a.has_value && b.has_value && a.value != b.value) return false;
  const uint16_t v = a.has_value ? a.value : b.value;
  // Tries all 256 opcodes under the five contexts and looks for one case that both filters count.
  // The operand holds whichever value is stated; if neither states one, filter_counts() doesn't
  // look at it.
  for (int op = 0; op < 256; ++op) {
    const uint8_t code[4] = {uint8_t(op), uint8_t(v), uint8_t(v >> 8), 0};
    for (Context c : {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E})
      if (filter_counts(a, code, c) && filter_counts(b, code, c)) return true;
  }
  return false;
}

}  // namespace recomp
