#include "start.h"

#include "assemble.h"
#include "recomp/hex.h"

namespace game_image {

namespace {

// 0F:806D-0F:80BC: bank 0F's entry: DB = $0F, DMA and HDMA off, the long jump to the first NMI
// handler 0F:8000 at $00-$03, some words cleared; on at 0F:815A, whose race sequence goes on to
// its long return at 0F:820D.
void bank0f_entry(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x0F, 0x806D, Context::M0X0, "bank-0F entry");
  c("PHK")("PLB")("CLC")("SEP #$20");
  c.ctx(Context::M1X0)("STZ $420B")("STZ $420C")("REP #$30");
  c.ctx(Context::M0X0)("LDA #$005C")("STA $00")("LDA #$0F80")("STA $02")("STZ $04");
  c("LDX #$0000")("LDY #$0000")("LDA #$0000");
  for (const char* word : {"$0100", "$0102", "$0104", "$0106", "$0108"}) c(std::string("STZ ") + word);
  c("STZ $10")("STZ $12")("STZ $14")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$00")("STA $16")("STA $17")("STA $19")("STA $1B")("STA $1D")("REP #$20");
  c.ctx(Context::M0X0)("LDA $E0")("CLC")("JMP $815A")("JMP $83D7");
  if (c.here() != 0x80BD) p->push_back("bank-0F entry ends at 0F:" + recomp::hex(c.here(), 4));
  // The race sequence: the work-RAM program copied from 09:899A to 7E:2000 ($1C00 bytes, as
  // 00:BF44 does; the clearing at 00:812A stops below it), the screen on at full brightness with
  // the fixed colour added to the backdrop (a blue picture: every other register keeps its
  // power-on 0, so no layer is on the main screen) and the timer IRQ's place (H $7C, V $E0); on
  // to the long return.
  Code r(f, p, 0x0F, 0x815A, Context::M0X0, "race sequence");
  r("LDX #$0000");
  const uint16_t copy = r.here();
  r("LDA $09899A,X")("STA $7E2000,X")("INX")("INX")("CPX #$1C00")("BNE $" + recomp::hex(copy, 4));
  r("LDA #$000F")("STA $2100")("LDA #$9F20")("STA $2131")("LDA #$007C")("STA $4207")("LDA #$00E0")("STA $4209");
  r("JMP $8207");
  Code(f, p, 0x0F, 0x8207, Context::M0X0, "race sequence")("LDA #$0000")("LDX #$0000");
}

// 00:81B8-00:81E8: the interrupt trampolines at $00 (NMI, 00:EC1A) and $04 (IRQ, 00:EC5B), the
// null routine 00:EC7E at $0A and $AC, the auxiliary IRQ routine 00:B75A at $08 and the two
// passes' skip flags of the work-RAM program ($53 and $40 negative); then the NMI, the timer IRQ
// and automatic joypad reading on ($4201 written 0 with it), CLI, and on at 00:8488. The rest of
// the two pages is the solver's, reached only by the branch's other way: no code of the solver's
// runs once the trampolines are written.
void power_on_tables(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x00, 0x81B8, Context::M0X0, "power-on tables");
  c("LDA #$005C")("STA $00")("STA $04")("LDA #$EC1A")("STA $01")("LDA #$EC5B")("STA $05");
  c("LDA #$EC7E")("STA $0A")("STA $AC")("LDA #$B75A")("STA $08")("LDA #$8000")("STA $53")("STA $40");
  c("LDA #$00B1")("STA $4200")("CLI")("LDA #$0000");
  c("BNE $" + recomp::hex(uint16_t(c.here() + 5), 4))("JMP $8488");
}

// 00:8488-00:84B6: the raster routine 00:B6D1 at $0A; the calls of the set-up routines at
// 00:8492 and 00:84B4 are passed over (their code is the solver's, which keeps the counts but
// computes nothing the start could run), on to the work-RAM program.
void work_ram_entry(FixedMap* f, std::vector<std::string>* p) {
  Code(f, p, 0x00, 0x8488, Context::M0X0, "work-RAM entry")("LDA #$B6D1")("STA $0A")("LDA #$0000")("BEQ $84AF");
  Code(f, p, 0x00, 0x84AF, Context::M0X0, "work-RAM entry")("LDA #$0000")("BEQ $84B7");
}

// The frame loop: from the work-RAM program's return straight to the frame wait at 00:86C3;
// after the wait routine (which returns with Z set) back to it. The rest of the loop is traced
// through the branches' other ways.
void frame_loop(FixedMap* f, std::vector<std::string>* p) {
  Code(f, p, 0x00, 0x84BB, Context::M0X0, "frame loop")("LDA #$0000")("BNE $84C3")("JMP $86C3");
  Code(f, p, 0x00, 0x86CC, Context::M0X0, "frame loop")("BEQ $86C3");
}

// The interrupt code: the NMI handler (00:EC1A) saves the registers, acknowledges, keeps the
// screen on and reads the joypad word into scratch RAM; the IRQ handler (00:EC5B) acknowledges
// the timer and calls the raster routine at $000A; the raster routine 00:B6D1 counts the frame
// ($0C, which the wait routine 00:EC0E watches).
void interrupts(FixedMap* f, std::vector<std::string>* p) {
  Code n(f, p, 0x00, 0xEC1C, Context::M0X0, "NMI handler");
  n("PHA")("PHX")("PHY")("PHB")("PHK")("PLB")("LDX #$0000")("LDA $0C")("SEP #$20");
  n.ctx(Context::M1X0)("LDA $4210")("LDA #$0F")("STA $2100")("LDA #$00")("REP #$20");
  // The joypad word and a frame count in scratch RAM; as many keys as the window's counts leave.
  n.ctx(Context::M0X0)("LDA $4218")("STA $1AF0")("INC $1AF2");
  for (int i = 0; i < 5; ++i) n("LDA #$0000");
  for (int i = 0; i < 7; ++i) n(i & 1 ? "DEX" : "INX");
  n("LDA $0C")("PLB")("PLY")("PLX")("PLA");
  if (n.here() != 0xEC5A) p->push_back("NMI handler ends at 00:" + recomp::hex(n.here(), 4));

  Code q(f, p, 0x00, 0xEC5D, Context::M0X0, "IRQ handler");
  q("PHA")("PHX")("PHY")("PHD")("PHB")("PHK")("PLB")("SEP #$20");
  q.ctx(Context::M1X0)("LDA $4211")("REP #$20");
  q.ctx(Context::M0X0)("LDX #$0000")("LDA #$0000")("CLC");
  q.at(0xEC75)("LDA $0C")("PLB")("PLD")("PLY")("PLX")("PLA");
  if (q.here() != 0xEC7C) p->push_back("IRQ handler ends at 00:" + recomp::hex(q.here(), 4));

  Code r(f, p, 0x00, 0xB6D1, Context::M0X0, "raster routine");
  r("SEP #$20");
  r.ctx(Context::M1X0)("LDA $4211")("LDA #$00")("REP #$20");
  r.ctx(Context::M0X0)("INC $0C")("JMP $EC7E");
}

}  // namespace

void start_routines(FixedMap* fixed, std::vector<std::string>* problems) {
  bank0f_entry(fixed, problems);
  power_on_tables(fixed, problems);
  work_ram_entry(fixed, problems);
  frame_loop(fixed, problems);
  interrupts(fixed, problems);
}

}  // namespace game_image
