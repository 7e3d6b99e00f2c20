// Paths beside the program: joining a folder and a name within the front end's bound, the root
// of a path that folder creation never touches, and the choice of the cartridge image among the
// entries of a folder listing.
#pragma once
#include <cstddef>
#include <cstdint>

// Capacity, in units, of every front-end path (the terminator included).
constexpr size_t kFrontendPathSize = 4096;
// Longest file name the folder listing keeps.
constexpr size_t kListedNameMax = 259;

// "%s%s" when `folder` ends in '\' or '/', else "%s\%s" (also for an empty folder), cut to
// `capacity` - 1 units and terminated. Null texts read as empty. 1 when nothing was cut; 0 when
// the result was cut or `out` is null or the capacity 0.
int path_join(char16_t* out, size_t capacity, const char16_t* folder, const char16_t* name);

// Units at the start of `path` that name its root, which is never created as a folder:
// "\\server\share\" of a network path, "\\?\C:\" of an extended drive path, "\\?\UNC\server\share\"
// of an extended network path, and 3 (a drive and its separator) for every other path. Without
// a trailing separator the root is the whole share or volume. 0 for a null path.
size_t path_root_length(const char16_t* path);

// Orders two names without regard to the case of A-Z (compared as lower case, unit by unit);
// negative, 0 or positive.
int text16_compare_nocase(const char16_t* a, const char16_t* b);

// The image choice over a listing: the name that compares lowest without case among the
// entries that are not folders; a later name replaces the kept one only when strictly lower.
struct ListedImageChoice {
  uint32_t found;
  char16_t name[kListedNameMax + 1];
};
void listed_image_offer(ListedImageChoice* choice, const char16_t* name, uint32_t is_folder);
