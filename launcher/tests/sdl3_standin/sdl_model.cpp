/*
 * Imitates the gamepad library over simulated pads kept in one global model. The standin_ entries
 * add pads, schedule changes and switch failures on, while the SDL_ functions answer from that
 * state and note their use in a record the tests read. A scheduled change waits until
 * SDL_UpdateGamepads has counted up to its number. An opened gamepad is a slot in a fixed table,
 * checked against its pad at each read. The state has no lock, so calls must not overlap between
 * threads.
 */
#include "sdl_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "launcher/sdl_api.h"

// The model's functions have exactly the types the launcher declares.
static_assert(std::is_same_v<decltype(&SDL_SetHint), decltype(SdlApi::SDL_SetHint)>);
static_assert(std::is_same_v<decltype(&SDL_InitSubSystem), decltype(SdlApi::SDL_InitSubSystem)>);
static_assert(std::is_same_v<decltype(&SDL_QuitSubSystem), decltype(SdlApi::SDL_QuitSubSystem)>);
static_assert(std::is_same_v<decltype(&SDL_SetGamepadEventsEnabled), decltype(SdlApi::SDL_SetGamepadEventsEnabled)>);
static_assert(std::is_same_v<decltype(&SDL_AddGamepadMappingsFromFile), decltype(SdlApi::SDL_AddGamepadMappingsFromFile)>);
static_assert(std::is_same_v<decltype(&SDL_UpdateGamepads), decltype(SdlApi::SDL_UpdateGamepads)>);
static_assert(std::is_same_v<decltype(&SDL_GetGamepads), decltype(SdlApi::SDL_GetGamepads)>);
static_assert(std::is_same_v<decltype(&SDL_OpenGamepad), decltype(SdlApi::SDL_OpenGamepad)>);
static_assert(std::is_same_v<decltype(&SDL_CloseGamepad), decltype(SdlApi::SDL_CloseGamepad)>);
static_assert(std::is_same_v<decltype(&SDL_GamepadConnected), decltype(SdlApi::SDL_GamepadConnected)>);
static_assert(std::is_same_v<decltype(&SDL_GetGamepadName), decltype(SdlApi::SDL_GetGamepadName)>);
static_assert(std::is_same_v<decltype(&SDL_GetGamepadButton), decltype(SdlApi::SDL_GetGamepadButton)>);
static_assert(std::is_same_v<decltype(&SDL_GetGamepadAxis), decltype(SdlApi::SDL_GetGamepadAxis)>);
static_assert(std::is_same_v<decltype(&SDL_free), decltype(SdlApi::SDL_free)>);

namespace {

// Fixed capacities keep Model a plain block that reset() can clear with memset.
constexpr int kPads = 8;
constexpr int kHandles = 64;
constexpr int kScript = 256;
constexpr int kLists = 64;
constexpr int kButtons = 26;
constexpr int kAxes = 6;

struct Pad {
  uint32_t id;
  // `used` stays set when a pad is unplugged, so a later change can find it by id and plug it in
  // again.
  int32_t used, connected, has_name, fail_open;
  uint32_t generation;  // raised by each plug-in; older handles are stale
  char name[512];
  uint8_t buttons[kButtons];
  int16_t axes[kAxes];
  int32_t labels[kButtons];
};

// The SDL_Gamepad pointer a caller holds is the address of one of these. Opened at generation 0,
// it is dead once the pad has been unplugged and plugged in again, which makes the pad's
// generation 1.
struct Handle {
  int32_t pad;  // index, -1 when free
  uint32_t generation;
};

struct Change {
  int32_t at_update, kind, index, value;  // kind 0 button, 1 axis, 2 connected
  uint32_t id;
};

struct Model {
  Pad pads[kPads];
  Handle handles[kHandles];
  Change script[kScript];
  int32_t script_count;
  // Lists handed out and not yet freed; null marks a free slot.
  void* lists[kLists];
  int32_t fail_init, fail_list;
  StandinRecord record;
};

Model model;
bool ready = false;

// Lists are freed before the memset, which would wipe their addresses. Any list a caller still
// holds is invalid afterwards.
void reset() {
  if (ready) {
    for (void* list : model.lists) std::free(list);
  }
  std::memset(&model, 0, sizeof model);
  // Zero is a valid pad index, so cleared handles must be set to -1 or they would all count as
  // open on the first pad.
  for (Handle& h : model.handles) h.pad = -1;
  model.record.events_enabled = -1;
  ready = true;
}

// Resets on first use, so any entry may be called first. reset() works on `model` directly, since
// going through m() before `ready` is set would recurse without end.
Model& m() {
  if (!ready) reset();
  return model;
}

// Appends to the log: "SetHint", then "SetHint InitSubSystem". When the log is full snprintf cuts
// the text and keeps the terminator.
void log_call(const char* name) {
  char* log = m().record.log;
  const size_t used = std::strlen(log);
  std::snprintf(log + used, sizeof m().record.log - used, "%s%s", used ? " " : "", name);
}

// Also finds unplugged pads, so callers that need a connected one check that themselves. Of two
// pads with the same id only the first is found.
Pad* pad_by_id(uint32_t id) {
  for (Pad& p : m().pads) {
    if (p.used && p.id == id) return &p;
  }
  return nullptr;
}

// The pad behind a handle that is open and not stale, or null.
Pad* live_pad(SDL_Gamepad* gamepad) {
  Handle* h = reinterpret_cast<Handle*>(gamepad);
  // The range is checked before h->pad is read, so a pointer from outside the table is refused
  // without being followed.
  if (!h || h < m().handles || h >= m().handles + kHandles || h->pad < 0) return nullptr;
  Pad& p = m().pads[h->pad];
  return p.connected && p.generation == h->generation ? &p : nullptr;
}

// An unknown id or an index out of range is ignored.
void apply(const Change& c) {
  Pad* p = pad_by_id(c.id);
  if (!p) return;
  if (c.kind == 0 && c.index >= 0 && c.index < kButtons) p->buttons[c.index] = c.value != 0;
  if (c.kind == 1 && c.index >= 0 && c.index < kAxes) p->axes[c.index] = static_cast<int16_t>(c.value);
  if (c.kind == 2) {
    // Only a real change from unplugged to connected raises the generation; connecting a connected
    // pad leaves its handles valid.
    if (c.value && !p->connected) ++p->generation;
    p->connected = c.value != 0;
  }
}

// After three updates a change for update 3 applies at once and one for update 5 waits. When
// kScript changes are already waiting, a further one is dropped.
void schedule(Change c) {
  if (c.at_update <= m().record.update_calls) {
    apply(c);
  } else if (m().script_count < kScript) {
    m().script[m().script_count++] = c;
  }
}

}  // namespace

STANDIN_API void standin_reset(void) { reset(); }
STANDIN_API void standin_clear_log(void) { m().record.log[0] = 0; }
STANDIN_API const StandinRecord* standin_record(void) { return &m().record; }

// Takes the first unused slot. Only a reset frees slots, so unplugging a pad makes no room for
// another.
STANDIN_API int standin_add_pad(uint32_t id, const char* utf8_name) {
  for (Pad& p : m().pads) {
    if (p.used) continue;
    std::memset(&p, 0, sizeof p);
    p.used = p.connected = 1;
    p.id = id;
    // An empty name still counts as a name; only null means none.
    p.has_name = utf8_name != nullptr;
    if (utf8_name) std::snprintf(p.name, sizeof p.name, "%s", utf8_name);
    return 1;
  }
  return 0;
}

STANDIN_API void standin_script_button(int32_t at_update, uint32_t id, int32_t button, int32_t down) {
  schedule({at_update, 0, button, down, id});
}

STANDIN_API void standin_script_axis(int32_t at_update, uint32_t id, int32_t axis, int32_t value) {
  schedule({at_update, 1, axis, value, id});
}

STANDIN_API void standin_script_connected(int32_t at_update, uint32_t id, int32_t connected) {
  schedule({at_update, 2, 0, connected, id});
}

STANDIN_API void standin_set_label(uint32_t id, int32_t button, int32_t label) {
  Pad* p = pad_by_id(id);
  if (p && button >= 0 && button < kButtons) p->labels[button] = label;
}

// Both switches stay on until set to 0 or reset.
STANDIN_API void standin_fail_init(int32_t fail) { m().fail_init = fail; }
STANDIN_API void standin_fail_list(int32_t fail) { m().fail_list = fail; }

STANDIN_API void standin_fail_open(uint32_t id) {
  if (Pad* p = pad_by_id(id)) p->fail_open = 1;
}

// Handles of unplugged pads count too until they are closed.
STANDIN_API int32_t standin_open_handles(void) {
  int32_t n = 0;
  for (const Handle& h : m().handles) n += h.pad >= 0;
  return n;
}

STANDIN_API bool SDL_SetHint(const char* name, const char* value) {
  log_call("SetHint");
  StandinRecord& r = m().record;
  ++r.hint_calls;
  std::snprintf(r.hint_name, sizeof r.hint_name, "%s", name ? name : "");
  std::snprintf(r.hint_value, sizeof r.hint_value, "%s", value ? value : "");
  return true;
}

// The call and its flags are recorded even when it is told to fail.
STANDIN_API bool SDL_InitSubSystem(uint32_t flags) {
  log_call("InitSubSystem");
  ++m().record.init_calls;
  m().record.init_flags |= flags;
  return !m().fail_init;
}

STANDIN_API void SDL_QuitSubSystem(uint32_t flags) {
  log_call("QuitSubSystem");
  ++m().record.quit_calls;
  m().record.quit_flags |= flags;
}

STANDIN_API void SDL_SetGamepadEventsEnabled(bool enabled) {
  log_call("SetGamepadEventsEnabled");
  ++m().record.events_calls;
  m().record.events_enabled = enabled ? 1 : 0;
}

STANDIN_API int SDL_AddGamepadMappingsFromFile(const char* utf8_path) {
  log_call("AddGamepadMappingsFromFile");
  ++m().record.mapping_calls;
  std::snprintf(m().record.mapping_path, sizeof m().record.mapping_path, "%s", utf8_path ? utf8_path : "");
  return -1;  // no such file: the model has no mappings to add
}

STANDIN_API void SDL_UpdateGamepads(void) {
  log_call("UpdateGamepads");
  // Counted before the script is read, so the first call is update 1.
  const int32_t now = ++m().record.update_calls;
  int32_t kept = 0;
  for (int32_t i = 0; i < m().script_count; ++i) {
    if (m().script[i].at_update <= now) {
      apply(m().script[i]);
    } else {
      // Waiting changes move down in place and keep their order. With changes for updates 1, 3 and
      // 2, the second update leaves only the one for 3. `kept` never passes i, so no unread entry
      // is overwritten.
      m().script[kept++] = m().script[i];
    }
  }
  m().script_count = kept;
}

STANDIN_API uint32_t* SDL_GetGamepads(int* count) {
  log_call("GetGamepads");
  // Set first, so a failed list also reports zero pads.
  if (count) *count = 0;
  if (m().fail_list) return nullptr;
  // One zeroed entry more than there are pads, so the list ends in 0 even when all are connected.
  uint32_t* ids = static_cast<uint32_t*>(std::calloc(kPads + 1, sizeof(uint32_t)));
  int n = 0;
  for (const Pad& p : m().pads) {
    if (p.used && p.connected) ids[n++] = p.id;
  }
  for (void*& slot : m().lists) {
    if (!slot) {
      slot = ids;
      break;
    }
  }
  ++m().record.lists_given;
  if (count) *count = n;
  return ids;
}

// Each open takes its own handle, even for a pad already open. Null comes back for an unknown,
// unplugged or failing pad, or when no handle is free.
STANDIN_API SDL_Gamepad* SDL_OpenGamepad(uint32_t instance_id) {
  log_call("OpenGamepad");
  Pad* p = pad_by_id(instance_id);
  if (!p || !p->connected || p->fail_open) return nullptr;
  for (Handle& h : m().handles) {
    if (h.pad >= 0) continue;
    h.pad = static_cast<int32_t>(p - m().pads);
    h.generation = p->generation;
    StandinRecord& r = m().record;
    // Only the first 32 ids are stored, while `opened` goes on counting.
    if (r.opened < 32) r.opened_ids[r.opened] = instance_id;
    ++r.opened;
    return reinterpret_cast<SDL_Gamepad*>(&h);
  }
  return nullptr;
}

STANDIN_API void SDL_CloseGamepad(SDL_Gamepad* gamepad) {
  log_call("CloseGamepad");
  Handle* h = reinterpret_cast<Handle*>(gamepad);
  // Unlike live_pad(), this accepts a stale handle, so a caller can still close a pad that was
  // unplugged. Closing twice is not counted again.
  if (!h || h < m().handles || h >= m().handles + kHandles || h->pad < 0) return;
  h->pad = -1;
  ++m().record.closed;
}

STANDIN_API bool SDL_GamepadConnected(SDL_Gamepad* gamepad) {
  log_call("GamepadConnected");
  return live_pad(gamepad) != nullptr;
}

STANDIN_API const char* SDL_GetGamepadName(SDL_Gamepad* gamepad) {
  log_call("GetGamepadName");
  const Pad* p = live_pad(gamepad);
  // The text belongs to the model; the caller must not free it.
  return p && p->has_name ? p->name : nullptr;
}

STANDIN_API bool SDL_GetGamepadButton(SDL_Gamepad* gamepad, int button) {
  const Pad* p = live_pad(gamepad);
  return p && button >= 0 && button < kButtons && p->buttons[button];
}

// A dead handle or an axis out of range reads as 0, the same as a centred stick.
STANDIN_API int16_t SDL_GetGamepadAxis(SDL_Gamepad* gamepad, int axis) {
  const Pad* p = live_pad(gamepad);
  return p && axis >= 0 && axis < kAxes ? p->axes[axis] : 0;
}

#ifndef SDL_STANDIN_OMIT_LABEL
// Kept inside the guard because the header does not declare the function when the label is
// omitted.
static_assert(std::is_same_v<decltype(&SDL_GetGamepadButtonLabel), decltype(SdlApi::SDL_GetGamepadButtonLabel)>);

STANDIN_API int SDL_GetGamepadButtonLabel(SDL_Gamepad* gamepad, int button) {
  log_call("GetGamepadButtonLabel");
  const Pad* p = live_pad(gamepad);
  return p && button >= 0 && button < kButtons ? p->labels[button] : 0;
}
#endif

STANDIN_API void SDL_free(void* memory) {
  log_call("free");
  if (!memory) return;
  for (void*& slot : m().lists) {
    if (slot == memory) {
      // Clearing the slot makes a second free of the same list count as a bad one.
      slot = nullptr;
      ++m().record.lists_freed;
      std::free(memory);
      return;
    }
  }
  // A pointer not in the table is only counted, not freed.
  ++m().record.bad_frees;
}
