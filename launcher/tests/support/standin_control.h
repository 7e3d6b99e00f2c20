// The control entries of the stand-in SDL3.dll beside the test executable, for window tests
// that link support/seam_sdl_beside_test.cpp (the front end then uses the same library).
#pragma once
#include <windows.h>

#include <string>

#include "sdl_model.h"

namespace standin {

std::wstring folder();
// The stand-in, loaded once by its full path.
HMODULE library();

// The entry `name` of the stand-in, typed like the declaration `Function` points to.
template <typename Function>
Function entry(Function, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library(), name)));
}

inline void reset() { entry(&standin_reset, "standin_reset")(); }
inline int add_pad(uint32_t id, const char* name) { return entry(&standin_add_pad, "standin_add_pad")(id, name); }
inline const StandinRecord* record() { return entry(&standin_record, "standin_record")(); }
// Changes applied at once (the pad reads them at the next update).
inline void button(uint32_t id, int32_t button, int32_t down) {
  entry(&standin_script_button, "standin_script_button")(record()->update_calls, id, button, down);
}
inline void connected(uint32_t id, int32_t on) {
  entry(&standin_script_connected, "standin_script_connected")(record()->update_calls, id, on);
}
inline void label(uint32_t id, int32_t button, int32_t label) {
  entry(&standin_set_label, "standin_set_label")(id, button, label);
}

}  // namespace standin
