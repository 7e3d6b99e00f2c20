// The S-SMP ALU routines and the APU-to-CPU port read, shared by every instance.
#include "audio/smp_alu.h"

#include "audio/smp_aot.h"

// Adds and subtracts on 8 or 16 bits, returning the result and leaving the N, V, H, Z and C flags
// in the SmpState. The 8-bit pair shares one adder and takes the carry in, while the 16-bit pair
// ignores it. The port read picks one of the four audio-RAM bytes from $F4 on.
uint8_t smp_adc(SmpState* s, uint8_t a, uint8_t b) {
  const uint32_t r = static_cast<uint32_t>(a) + b + s->flag_c;
  s->flag_v = (~(a ^ b) & (a ^ r) & 0x80) != 0;
  s->flag_h = ((a & 15) + (b & 15) + s->flag_c) > 15;
  s->flag_c = r > 0xFF;
  s->flag_n = (r >> 7) & 1;
  s->flag_z = (r & 0xFF) == 0;
  return static_cast<uint8_t>(r);
}

// A set carry means no borrow: 5 - 3 with C = 1 adds 5 + $FC + 1 = $102, giving 2 with C still 1.
uint8_t smp_sbc(SmpState* s, uint8_t a, uint8_t b) { return smp_adc(s, a, static_cast<uint8_t>(~b)); }

uint16_t smp_addw(SmpState* s, uint16_t a, uint16_t b) {
  const uint32_t r = static_cast<uint32_t>(a) + b;
  s->flag_v = (~(a ^ b) & (a ^ r) & 0x8000) != 0;
  s->flag_h = ((a & 0xFFF) + (b & 0xFFF)) > 0xFFF;
  s->flag_c = r > 0xFFFF;
  s->flag_n = (r >> 15) & 1;
  s->flag_z = (r & 0xFFFF) == 0;
  return static_cast<uint16_t>(r);
}

uint16_t smp_subw(SmpState* s, uint16_t a, uint16_t b) {
  const uint32_t r = static_cast<uint32_t>(a) - b;
  s->flag_v = ((a ^ b) & (a ^ r) & 0x8000) != 0;
  s->flag_h = (a & 0xFFF) >= (b & 0xFFF);
  s->flag_c = a >= b;
  s->flag_n = (r >> 15) & 1;
  s->flag_z = (r & 0xFFFF) == 0;
  return static_cast<uint16_t>(r);
}

uint8_t smp_port_out_read(const SmpState* s, uint32_t n) {
  return s != nullptr && s->aram != nullptr ? s->aram[0xF4 + (n & 3)] : 0;
}

int smp_dsp_address_writable(uint32_t address, const SmpState* state) { return state != nullptr && address < 0x80; }
