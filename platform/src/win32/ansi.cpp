// Win32 backend of ANSI text: the system's code page and its own conversion.
#include "platform/ansi.h"

#include <climits>
#include <windows.h>

namespace {

uint32_t g_stated = 0;  // 0: the system's page

}  // namespace

uint32_t platform_ansi_code_page() { return g_stated ? g_stated : GetACP(); }

int platform_ansi_state_code_page(uint32_t code_page) {
  if (code_page != 0 && !IsValidCodePage(code_page)) return 0;
  g_stated = code_page;
  return 1;
}

int platform_ansi_to_utf16(const uint8_t* bytes, size_t size, char16_t* out, size_t cap, size_t* written) {
  if (written) *written = 0;
  if ((!bytes && size) || (!out && cap) || size > INT_MAX) return 0;
  if (size == 0) return 1;
  if (cap == 0) return 0;  // a zero capacity would only ask for the count
  const int units = MultiByteToWideChar(g_stated ? g_stated : CP_ACP, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), static_cast<int>(size),
                                        reinterpret_cast<wchar_t*>(out), static_cast<int>(cap < INT_MAX ? cap : INT_MAX));
  if (units <= 0) return 0;
  if (written) *written = static_cast<size_t>(units);
  return 1;
}
