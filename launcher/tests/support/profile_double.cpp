/*
 * Keeps INI-style files in vectors and answers profile reads and writes from them. Callers come in
 * through free functions in a ProfileStore table, which forward to the one shared ProfileDouble;
 * tests use that same object to seed files, choose failures and inspect results. Reads look a key
 * up through find_key, while writes first log a ProfileCall and then change the stored sections.
 * Paths match exactly, section and key names without ASCII case. The state lasts for the whole
 * process, so a test that needs a clean start calls reset first.
 */
#include "profile_double.h"

#include <algorithm>

namespace {

// Folds A to Z only; other letters, accented ones included, match only themselves.
char16_t fold_unit(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string fold(std::u16string text) {
  for (char16_t& c : text) c = fold_unit(c);
  return text;
}

// fold(a) == fold(b), without folded copies.
bool same(const std::u16string& a, const std::u16string& b) {
  // Equal lengths also keep b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_unit(a[i]) != fold_unit(b[i])) return false;
  }
  return true;
}

bool blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Text made only of blanks leaves begin equal to end and gives an empty string.
std::u16string trim(const std::u16string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string or_empty(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// These forwarders are free functions because a plain function pointer cannot carry the object it
// works on.
int32_t t_read_int(const char16_t* s, const char16_t* k, int32_t fallback, const char16_t* p) {
  return ProfileDouble::get().read_int(s, k, fallback, p);
}
uint32_t t_read_string(const char16_t* s, const char16_t* k, const char16_t* fallback, char16_t* out,
                       uint32_t capacity, const char16_t* p) {
  return ProfileDouble::get().read_string(s, k, fallback, out, capacity, p);
}
int t_write(const char16_t* s, const char16_t* k, const char16_t* v, const char16_t* p) {
  return ProfileDouble::get().write(s, k, v, p);
}
int t_flush(const char16_t* p) { return ProfileDouble::get().flush(p); }
// The null test must come first: exists takes a string, and building one from a null pointer is
// undefined.
int t_exists(const char16_t* p) { return p && ProfileDouble::get().exists(p) ? 1 : 0; }
int t_remove(const char16_t* p) { return ProfileDouble::get().remove(p); }

const ProfileStore kTable = {t_read_int, t_read_string, t_write, t_flush, t_exists, t_remove};

}  // namespace

// "-0x1F" gives -31, "12abc" gives 12, "abc" gives 0 and "4294967295" wraps to -1. The prefix
// letter must be lower case: "0X10" stops at the X and gives 0.
int32_t profile_text_to_int(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) minus = text[i++] == u'-';
  uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == u'0') {
    const char16_t p = text[i + 1];
    base = p == u'x' ? 16 : p == u'o' ? 8 : p == u'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  // Unsigned, so that a long number wraps instead of overflowing a signed type, which would be
  // undefined.
  uint32_t total = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    // 99 exceeds the largest base, so a character that is neither digit nor letter ends the
    // number.
    uint32_t digit = 99;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'A' && c <= u'Z') digit = c - u'A' + 10;
    else if (c >= u'a' && c <= u'z') digit = c - u'a' + 10;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return static_cast<int32_t>(minus ? 0u - total : total);
}

ProfileDouble& ProfileDouble::get() {
  static ProfileDouble instance;
  return instance;
}

const ProfileStore* ProfileDouble::table() const { return &kTable; }

// Assigns over the same object, so references from get() stay valid.
void ProfileDouble::reset() { *this = ProfileDouble(); }

// Adds to a file that already exists. A repeated section header continues the earlier section, but
// a repeated key is appended, and lookups then find the first one.
void ProfileDouble::seed(const std::u16string& path, const std::u16string& ini) {
  File* file = find_file(path);
  if (!file) {
    files_.push_back({path, {}});
    // Taken after push_back, which may move the elements.
    file = &files_.back();
  }
  Section* section = nullptr;
  size_t start = 0;
  // The last line sets start to size + 1, which ends the loop.
  while (start <= ini.size()) {
    size_t end = ini.find(u'\n', start);
    if (end == std::u16string::npos) end = ini.size();
    const std::u16string line = trim(ini.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == u'[') {
      // Without a closing bracket the rest of the line becomes the name, since substr clamps the
      // huge count.
      const std::u16string name = trim(line.substr(1, line.find(u']') - 1));
      auto it = std::find_if(file->sections.begin(), file->sections.end(),
                             [&](const Section& s) { return same(s.name, name); });
      if (it == file->sections.end()) {
        file->sections.push_back({name, {}});
        section = &file->sections.back();
      } else {
        section = &*it;
      }
      continue;
    }
    // Key lines before the first section header are dropped.
    if (!section) continue;
    const size_t eq = line.find(u'=');
    const std::u16string name = trim(line.substr(0, eq));
    // A line without an equals sign becomes a key with an empty value.
    const std::u16string value = eq == std::u16string::npos ? std::u16string() : trim(line.substr(eq + 1));
    section->keys.push_back({name, value});
  }
}

void ProfileDouble::fail_key(const std::u16string& section, const std::u16string& key) {
  // Must build the same folded "section/key" form that write looks up.
  failing_keys_.insert(fold(section + u"/" + key));
}

void ProfileDouble::fail_path(const std::u16string& path) { failing_paths_.insert(path); }

void ProfileDouble::clear_failures() {
  failing_keys_.clear();
  failing_paths_.clear();
}

ProfileDouble::File* ProfileDouble::find_file(const std::u16string& path) {
  for (File& f : files_) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

const ProfileDouble::File* ProfileDouble::find_file(const std::u16string& path) const {
  return const_cast<ProfileDouble*>(this)->find_file(path);
}

// The pointer leads into the stored vectors, so it holds only until the files next change.
const ProfileDouble::Key* ProfileDouble::find_key(const std::u16string& path, const std::u16string& section,
                                                  const std::u16string& key) const {
  const File* file = find_file(path);
  if (!file) return nullptr;
  for (const Section& s : file->sections) {
    if (!same(s.name, section)) continue;
    for (const Key& k : s.keys) {
      if (same(k.name, key)) return &k;
    }
  }
  return nullptr;
}

bool ProfileDouble::exists(const std::u16string& path) const { return find_file(path) != nullptr; }

std::optional<std::u16string> ProfileDouble::value(const std::u16string& path, const std::u16string& section,
                                                   const std::u16string& key) const {
  const Key* k = find_key(path, section, key);
  if (!k) return std::nullopt;
  return k->value;
}

// A missing file and one without sections both give empty text; exists tells them apart.
std::u16string ProfileDouble::text(const std::u16string& path) const {
  std::u16string out;
  const File* file = find_file(path);
  if (!file) return out;
  for (const Section& s : file->sections) {
    out += u"[" + s.name + u"]\n";
    for (const Key& k : s.keys) out += k.name + u"=" + k.value + u"\n";
  }
  return out;
}

std::vector<std::u16string> ProfileDouble::written_keys(const std::u16string& path) const {
  std::vector<std::u16string> keys;
  for (const ProfileCall& c : calls_) {
    // Names appear as the caller spelled them, not folded.
    if (c.kind == ProfileCall::kWrite && c.path == path) keys.push_back(c.section + u"/" + c.key);
  }
  return keys;
}

int32_t ProfileDouble::read_int(const char16_t* section, const char16_t* key, int32_t fallback,
                                const char16_t* path) const {
  const Key* k = find_key(or_empty(path), or_empty(section), or_empty(key));
  // An empty stored value counts as missing here, whereas read_string returns it as empty text.
  if (!k || k->value.empty()) return fallback;
  return profile_text_to_int(k->value);
}

uint32_t ProfileDouble::read_string(const char16_t* section, const char16_t* key, const char16_t* fallback,
                                    char16_t* out, uint32_t capacity, const char16_t* path) const {
  if (!out || capacity == 0) return 0;
  const Key* k = find_key(or_empty(path), or_empty(section), or_empty(key));
  const std::u16string text = k ? k->value : or_empty(fallback);
  // One unit is kept for the terminator: with capacity 4, "abcdef" is stored as "abc" and 3 is
  // returned.
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), capacity - 1));
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
  return n;
}

// A null value deletes the key. Every call is logged, with ok 0 when it fails, and a failed call
// leaves the files untouched.
int ProfileDouble::write(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path) {
  const std::u16string p = or_empty(path), s = or_empty(section), k = or_empty(key);
  ProfileCall call{value ? ProfileCall::kWrite : ProfileCall::kDelete, p, s, k, or_empty(value), 0};
  const bool fails = !path || !section || !key || failing_paths_.count(p) || failing_keys_.count(fold(s + u"/" + k));
  if (fails) {
    calls_.push_back(call);
    return 0;
  }
  call.ok = 1;
  calls_.push_back(call);
  File* file = find_file(p);
  if (!value) {
    // Deleting from a missing file succeeds without creating it.
    if (!file) return 1;
    for (Section& sec : file->sections) {
      if (!same(sec.name, s)) continue;
      // Removes every key of that name; the section stays even when it becomes empty.
      sec.keys.erase(std::remove_if(sec.keys.begin(), sec.keys.end(), [&](const Key& x) { return same(x.name, k); }),
                     sec.keys.end());
    }
    return 1;
  }
  if (!file) {
    files_.push_back({p, {}});
    file = &files_.back();
  }
  auto sec = std::find_if(file->sections.begin(), file->sections.end(), [&](const Section& x) { return same(x.name, s); });
  if (sec == file->sections.end()) {
    file->sections.push_back({s, {}});
    // push_back may invalidate the old iterator, so it is taken again.
    sec = file->sections.end() - 1;
  }
  // The real functions drop the blanks around a written value.
  const std::u16string v = trim(value);
  for (Key& x : sec->keys) {
    if (same(x.name, k)) {
      x.value = v;
      return 1;
    }
  }
  sec->keys.push_back({k, v});
  return 1;
}

// Succeeds even for a path set to fail; only write consults the failure sets.
int ProfileDouble::flush(const char16_t* path) {
  calls_.push_back({ProfileCall::kFlush, or_empty(path), {}, {}, {}, 1});
  return 1;
}

// Logged whether or not the file existed, with the outcome in ok.
int ProfileDouble::remove(const char16_t* path) {
  const std::u16string p = or_empty(path);
  const auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.path == p; });
  const int ok = it != files_.end();
  if (ok) files_.erase(it);
  calls_.push_back({ProfileCall::kRemove, p, {}, {}, {}, ok});
  return ok;
}

std::string narrow(const std::u16string& text) {
  std::string out;
  // Works per unit, so a surrogate pair becomes two question marks.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
