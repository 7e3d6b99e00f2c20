// POSIX backend of ANSI text: no system code page, so 1252 until a test states another one of
// the tables.
#include "platform/ansi.h"

#include "../code_pages.h"

namespace {

constexpr uint32_t kDefaultCodePage = 1252;
uint32_t g_code_page = kDefaultCodePage;

}  // namespace

uint32_t platform_ansi_code_page() { return g_code_page; }

int platform_ansi_state_code_page(uint32_t code_page) {
  if (code_page == 0) code_page = kDefaultCodePage;
  if (!code_page_upper_half(code_page)) return 0;
  g_code_page = code_page;
  return 1;
}

int platform_ansi_to_utf16(const uint8_t* bytes, size_t size, char16_t* out, size_t cap, size_t* written) {
  if (written) *written = 0;
  if ((!bytes && size) || (!out && cap) || size > cap) return 0;
  const char16_t* upper = code_page_upper_half(g_code_page);
  for (size_t i = 0; i < size; ++i) out[i] = bytes[i] < 0x80 ? bytes[i] : upper[bytes[i] - 0x80];
  if (written) *written = size;
  return 1;
}
