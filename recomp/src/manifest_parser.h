// The reader of one manifest file (manifest_parse). Its parts, by what they read:
//   manifest_lines.cpp    lines into tokens, numbers and ranges; each directive to its reader
//   manifest_surface.cpp  the surface-wide directives, the copies and the relations to other surfaces
//   manifest_blocks.cpp   shards, windows, groups and stretches with their indented lines
//   manifest_trace.cpp    the trace's entry, state and call lines
//   manifest_sites.cpp    expected bytes and the special sites
//   manifest_occurs.cpp   the 'occurs' counts
//   manifest_checks.cpp   the load-time checks of the manifest's own totals
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recomp/manifest.h"

namespace recomp {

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

// Splits one line into tokens; returns 0 on an unterminated quote.
int tokenize(const std::string& raw, Line* line);
// Up to `max_digits` hexadecimal digits; 1, or 0 for anything else.
int parse_hex(const std::string& s, unsigned max_digits, uint32_t* out);
// Up to nine decimal digits; 1, or 0 for anything else.
int parse_decimal(const std::string& s, uint32_t* out);
// "AAAA" or "AAAA-EEEE"
int parse_short_range(const std::string& s, uint16_t* lo, uint16_t* hi);
// "BB:AAAA" or "BB:AAAA-EEEE"
int parse_bank_range(const std::string& s, uint8_t* bank, uint16_t* lo, uint16_t* hi);
// A C++ name: a letter or '_', then letters, digits and '_'.
bool identifier(const std::string& s);

class ManifestParser {
 public:
  ManifestParser(const std::string& path, Manifest* m, std::string* error) : path_(path), m_(m), error_(error) {}

  // "path:line: why" into the error; returns 0.
  int fail(int line, const std::string& why);
  // Reads every line, then checks the manifest's own totals.
  int run(const std::string& text);

 private:
  enum class Open { None, Block, Group, Stretch, Occurs };

  // The tokens of an 'occurs' line: its filter and the words that name it in messages.
  struct OccursTokens {
    CaseFilter f;
    std::string kinds, value, group;
    std::vector<std::string> widths, forms;
  };

  // Reading lines (manifest_lines.cpp).
  const std::string& word(const Line& l, size_t i) {
    static const std::string empty;
    return i < l.tokens.size() ? l.tokens[i].text : empty;
  }
  int need_count(const Line& l, size_t n);
  // Optional trailing "keys N" from token i.
  int trailing_keys(const Line& l, size_t i, Stated* out) { return suffixes(l, i, out, nullptr, nullptr, nullptr); }
  int suffixes(const Line& l, size_t i, Stated* keys, std::string* group, Stretch* on, bool* traced);
  int context(const Line& l, size_t i, Context* out);
  int set_once(Stated* s, uint32_t v, int line, const char* what);
  int keys_line(const Line& l, Stated* total, Stated* per_ctx);
  int expect_bytes(const Line& l, size_t* i, std::vector<uint8_t>* out, uint8_t* any,
                   std::vector<std::vector<uint8_t>>* also);
  int directive(const Line& l);

  // The readers of the directives, each given its line.
  int read_surface(const Line& l);
  int read_family(const Line& l);
  int read_step(const Line& l);
  int read_default(const Line& l);
  int read_keys(const Line& l);
  int read_duals(const Line& l);
  int read_check(const Line& l);
  int read_copy(const Line& l);
  int read_outside(const Line& l);
  int read_same(const Line& l);
  int read_shares(const Line& l);
  int read_sites_from(const Line& l);
  int read_cycles(const Line& l);

  int read_block(const Line& l);
  int read_member(const Line& l);
  int shard_range(const Line& l, size_t i, const Block& b, uint16_t* lo, uint16_t* hi, const char* usage);
  int read_range(const Line& l, Block* b);
  int read_none(const Line& l, Block* b);
  int read_stretch(const Line& l);
  int read_group(const Line& l);
  int read_dual(const Line& l);
  int read_nocycle(const Line& l);

  int key_at(const Line& l, const char* usage, uint8_t* bank, uint16_t* address, Context* c);
  int read_entry(const Line& l);
  int read_state(const Line& l);
  int read_call(const Line& l);

  int read_expect(const Line& l);
  int read_site(const Line& l);

  int occurs_tokens(const Line& l, size_t i, size_t end, OccursTokens* out);
  int read_occurs(const Line& l);
  int occurs_sums();

  // The load-time checks (manifest_checks.cpp).
  int finish(int last_line);
  int work_ram_lines();
  int trace_lines();
  int shard_ranges();
  int context_sum(const Stated& total, const Stated* per, const char* what);
  int group_sums();
  int shard_sums();
  int stretch_checks();
  int shard_parts();
  int stretch_sums();
  int cycle_sums();
  const Block* shard_of(uint8_t bank, uint16_t address) const { return manifest_shard(*m_, bank, address); }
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

}  // namespace recomp
