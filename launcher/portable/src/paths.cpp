/*
 * Joins paths, measures their root and picks one image name from a listing, all on zero-terminated
 * UTF-16 text. Names are offered one at a time, and the choice keeps the lowest, ignoring ASCII
 * case.
 */
#include "launcher/paths.h"

#include "launcher/text16.h"

namespace {

int is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

size_t length(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The index after the separator that ends the component starting at `from`, or the length
// when the component runs to the end.
size_t after_component(const char16_t* path, size_t from) {
  size_t i = from;
  while (path[i] && !is_separator(path[i])) ++i;
  return path[i] ? i + 1 : i;
}

int starts_with(const char16_t* path, const char16_t* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (path[i] != prefix[i]) return 0;
  }
  return 1;
}

}  // namespace

int path_join(char16_t* out, size_t capacity, const char16_t* folder, const char16_t* name) {
  if (!out || capacity == 0) return 0;
  if (!folder) folder = u"";
  if (!name) name = u"";
  const size_t folder_length = length(folder);
  const int has_separator = folder_length > 0 && is_separator(folder[folder_length - 1]);
  size_t n = text16_copy(out, capacity, folder);
  if (!has_separator) n = text16_append(out, capacity, u"\\");
  n = text16_append(out, capacity, name);
  // A result shorter than the full join means the text was cut to the capacity, which returns 0.
  return n == folder_length + (has_separator ? 0 : 1) + length(name) ? 1 : 0;
}

size_t path_root_length(const char16_t* path) {
  if (!path) return 0;
  // Tested before the shorter prefix, which it also matches. Two components follow the 8-unit
  // prefix, so \\?\UNC\srv\share\x gives 18.
  if (starts_with(path, u"\\\\?\\UNC\\")) return after_component(path, after_component(path, 8));
  if (starts_with(path, u"\\\\?\\")) return after_component(path, 4);
  if (is_separator(path[0]) && is_separator(path[1])) return after_component(path, after_component(path, 2));
  return 3;
}

int text16_compare_nocase(const char16_t* a, const char16_t* b) {
  auto lower = [](char16_t c) -> int { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  size_t i = 0;
  while (a[i] && lower(a[i]) == lower(b[i])) ++i;
  // When one name is a prefix of the other, its terminator compares lower, so the shorter name
  // sorts first.
  return lower(a[i]) - lower(b[i]);
}

void listed_image_offer(ListedImageChoice* choice, const char16_t* name, uint32_t is_folder) {
  if (!choice || !name || is_folder) return;
  char16_t cut[kListedNameMax + 1];
  text16_copy(cut, sizeof cut / sizeof cut[0], name);
  // The name is cut before comparing, so both sides have the same limit. On a tie the earlier
  // offer stays.
  if (choice->found && text16_compare_nocase(cut, choice->name) >= 0) return;
  text16_copy(choice->name, sizeof choice->name / sizeof choice->name[0], cut);
  choice->found = 1;
}
