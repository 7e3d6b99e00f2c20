/*
 * Supplies tests with the assembled cartridge, the code sites that go with it, and cores that run
 * it. The image is read once and shared by the cores made here. An EventTrace installed on a core
 * records its bus and failure events and can refuse one chosen bus access.
 */
#include "testing/cartridge_state.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef VANTORIX_TEST_CARTRIDGE_PATH
#error "VANTORIX_TEST_CARTRIDGE_PATH names the assembled test cartridge"
#endif

const std::vector<uint8_t>& test_cartridge_image() {
  static const std::vector<uint8_t> image = [] {
    std::ifstream in(VANTORIX_TEST_CARTRIDGE_PATH, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return image;
}

namespace {

// From testing/cartridge/manifests: the proved sets and the high-first stores.
const uint16_t kPointerCall[] = {0xEC18, 0xEC10};
const uint16_t kPointerJump[] = {0xEC00, 0xEC18};
const uint16_t kTableFirst[] = {0xD006, 0xD009};
const uint16_t kTableSecond[] = {0xD009, 0xD006};
const ReferenceIndirect kIndirect[] = {
    {0x0000EC02, kPointerCall, 2, "Test indirect JSR target is outside its proved set.", 0, 0, 0, 0, nullptr},
    {0x0000EC0D, kPointerJump, 2, "Test indirect JMP target is outside its proved set.", 0, 0, 0, 0, nullptr},
    {0x0005D000, kTableFirst, 2, "Test indexed JSR target is outside its table set.", 1, 1, 0x0000, 0x000E,
     "Test indexed JSR X is outside its table domain."},
    {0x0005D003, kTableSecond, 2, "Test indexed JSR target is outside its table set.", 1, 1, 0x0004, 0x000E,
     "Test indexed JSR X is outside its table domain."},
};
const uint32_t kHighFirst[] = {0x0000EC05, 0x0000EC08};

int record(void* user, const CoreEvent* event) {
  EventTrace* trace = static_cast<EventTrace*>(user);
  trace->events.push_back({event->type, event->value, event->data});
  if (event->type != kEventBusRead && event->type != kEventBusWrite) return 0;
  // The count rises before the comparison: from a count of 0, refuse_at 3 answers 1 at the third
  // access only, and 0 refuses none of them.
  return ++trace->bus_accesses == trace->refuse_at ? 1 : 0;
}

}  // namespace

const ReferenceSites& test_cartridge_sites() {
  // The counts are written by hand and must follow the lengths of the two arrays.
  static const ReferenceSites sites{kHighFirst, 2, kIndirect, 4};
  return sites;
}

uint8_t test_cartridge_wram_code(uint16_t address) {
  const std::vector<uint8_t>& image = test_cartridge_image();
  // Address 0x2000 gives offset 0x4899A and 0x3BFF gives 0x4A599. A lower address would wrap
  // around here, but the range test below discards it.
  const uint32_t offset = 0x09u * 0x8000u + (0x899Au - 0x8000u) + (address - 0x2000u);
  return address >= 0x2000 && address <= 0x3BFF && offset < image.size() ? image[offset] : 0;
}

void test_cartridge_copy_wram_program(StaticCore* core) {
  for (uint32_t a = 0x2000; a <= 0x3BFF; ++a) core->wram[a] = test_cartridge_wram_code(uint16_t(a));
}

std::unique_ptr<StaticCore> test_cartridge_core() {
  auto core = std::make_unique<StaticCore>();
  std::memset(core.get(), 0, sizeof(StaticCore));
  // Points at the shared image without copying it; the image is const, so nothing may write
  // through this pointer.
  core->rom = const_cast<uint8_t*>(test_cartridge_image().data());
  return core;
}

void EventTrace::install(StaticCore* core) {
  // The core is handed this trace's address, so the trace must outlive its use as the hook.
  core_set_event_hook(core, record, this, kEventMaskBus | kEventMaskFailure);
}

std::string describe(const TraceEvent& e) {
  char text[64];
  std::snprintf(text, sizeof text, "type %u value %06X data %02X", e.type, e.value, e.data);
  return text;
}
