#include "code.h"

#include <algorithm>

#include "assemble.h"
#include "recomp/hex.h"

namespace game_image {

using recomp::addr_text;

namespace {

// 00:8000-00:81B7: the power-on code's steps and the start of the re-entry code.
void power_on(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x00, 0x8000, Context::E, "power-on");
  // Emulation mode: interrupts off, native mode with 8-bit registers.
  c("CLD")("SEI")("LDA #$00")("STA $4200")("CLC")("XCE");
  c.ctx(Context::M1X1)("REP #$30");
  // S = $01FE, D = 0, the word $1FF2 cleared.
  c.ctx(Context::M0X0)("LDA #$01FE")("TCS")("LDA #$0000")("TCD")("STZ $1FF2")("SEP #$20");
  // Forced blank; the pointer 0D:E000 at $23-$25; the stream unpacked into 7E:2000 byte by byte.
  c.ctx(Context::M1X0)("LDA #$8F")("STA $2100")("STZ $23")("LDA #$E0")("STA $24")("LDA #$0D")("STA $25");
  c("LDX #$0000")("CLC")("PHX")("JSR $EA8E")("PLX")("BCS $803E");
  c("STA $7E2000,X")("INX")("PHX")("JSR $EA9B")("PLX")("BCC $8032");
  // The pointer 7E:2000 at $3A-$3C, and the upload to the boot loader.
  c("STZ $3A")("LDA #$20")("STA $3B")("LDA #$7E")("STA $3C")("LDA #$00")("JSR $EBB6");
  c.ctx(Context::M0X0)("SEP #$20");
  // Port 0 = 0, a wait, $18 to port 1, then the sound upload of bank 07 with A = 0.
  c.ctx(Context::M1X0)("LDA #$00")("STA $2140")("LDX #$0000")("INX")("BNE $8057")("LDA #$18")("STA $2141")("REP #$20");
  c.ctx(Context::M0X0)("LDA #$0000")("JSL $078000")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$00")("STA $2140")("LDX #$0000")("INX")("BNE $8072")("LDA #$01")("STA $2140")("REP #$20");
  // $1F06 = $1F08 & $1C; with $1FF6 set, the bytes $1F8F and $1FAC from $013C (X is 0 after the
  // wait loop).
  c.ctx(Context::M0X0)("LDA $1F08")("AND #$001C")("STA $1F06")("LDA $1FF6")("BEQ $80A6")("SEP #$20");
  c.ctx(Context::M1X0)("LDA $00013C,X")("AND #$03")("STA $7E1F8F,X")("LDA $00013C,X")("LSR A")("LSR A")("AND #$03");
  c("STA $1FAC")("STZ $1F90")("REP #$20");
  // The words $0000-$1EFF and $1F4E-$1F61 cleared.
  c.ctx(Context::M0X0)("LDX #$1EFE")("STZ $00,X")("DEX")("DEX")("BPL $80A9");
  c("LDX #$0012")("STZ $1F4E,X")("DEX")("DEX")("BPL $80B2");
  // The two name fields ($1F86 and $1FA3): each character $20, $31, $32 or $41-$5A.
  c("LDY #$0000");
  for (const char* field : {"$1F86", "$1FA3"}) {
    const uint16_t next = field[3] == '8' ? 0x80DB : 0x80FA;
    c(std::string("LDA ") + field + ",Y")("AND #$00FF")("CMP #$0020")("BEQ $" + recomp::hex(next, 4));
    c("CMP #$0031")("BEQ $" + recomp::hex(next, 4))("CMP #$0032")("BEQ $" + recomp::hex(next, 4));
    c("CMP #$0041")("BCC $810C")("CMP #$005B")("BCS $810C");
  }
  c("INY")("CPY #$0008")("BNE $80BC");
  // Their check word: $1F91 + $1FAE = $7543, else the words $1F00-$1FFF cleared and seeded.
  c("LDA $1F91")("CLC")("ADC $1FAE")("CMP #$7543")("BEQ $8122");
  c("LDX #$00FE")("STZ $1F00,X")("DEX")("DEX")("BPL $810F");
  c("LDA #$1956")("STA $1F91")("LDA #$5BED")("STA $1FAE");
  c("LDA #$0000")("CLC")("JSL $0F806D");
  // From 00:812A (the re-entry surface): DB = 0, the words $0000-$1EFF cleared again.
  c("PHK")("PLB")("LDA #$0000")("LDX #$0000")("STA $00,X")("INX")("INX")("CPX #$1F00")("BNE $8132");
  c("LDA $1FF6")("STA $E0")("SEP #$20");
  c.ctx(Context::M1X0)("BEQ $8175");
  // $013C from $1F8F & 3 and ($1FAC & 3) << 2.
  c("LDA $1FAC")("AND #$03")("ASL A")("ASL A")("STA $013C")("LDA $1F8F")("AND #$03")("ORA $013C")("STA $013C");
  c("REP #$20");
  // Two results of 00:A89E masked to 0-3, then on at 00:81B8.
  c.ctx(Context::M0X0)("LDA #$0000")("JSR $A89E")("AND #$0003")("STA $1F8F")("LDA #$0000")("JSR $A89E");
  c("AND #$0003")("STA $1FAC")("BRA $81B8");
  // 00:8175: $18 to port 1, the race song, port 0 with waits, $02 and $0D to port 1.
  c.ctx(Context::M1X0)("LDA #$18")("STA $2141")("REP #$20");
  c.ctx(Context::M0X0)("LDA $1F06")("AND #$0003")("EOR #$0003")("INC A")("JSL $078000")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$00")("STA $2140")("LDX #$0000")("INX")("BNE $8194");
  c("LDA $1F06")("AND #$03")("EOR #$03")("INC A")("INC A")("STA $2140")("LDX #$0000")("INX")("BNE $81A6");
  c("LDA #$02")("STA $2141")("INX")("BNE $81AE")("LDA #$0D")("STA $2141")("REP #$20");
}

// 00:EA8E and 00:EA9B: the decompressor. Y walks the stream at [$23]; each call returns its next
// byte with the carry clear, or the carry set at the closing $FF.
void decompressor(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x00, 0xEA8E, Context::M0X0, "decompressor");
  c.also(Context::M1X0)("REP #$20");
  c.ctx(Context::M0X0)("LDY #$0000")("STZ $22")("STZ $1A")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$00")("SEP #$20")("REP #$10")("LDA $22")("STA $22")("LDA #$00");
  c("LDA [$23],Y")("INY")("CMP #$FF")("RTS");
}

// 00:EBB6-00:EC0D: the upload of the unpacked block list at [$3A] to the boot program: the ready
// signal $BBAA, then per block its length (to X) and its ARAM address (to ports 2-3), 1 or 0 to
// port 1 for a block or the closing jump, and the start value to port 0 until it is echoed; a
// block's bytes go to port 1 with their count to port 0, each once the last one is echoed. The
// next start value is the count plus 4 (never 0), which the boot program takes as a new command.
void boot_loader(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x00, 0xEBB6, Context::M1X0, "boot-loader upload");
  c("REP #$30");
  c.ctx(Context::M0X0)("LDY #$0000")("LDA #$BBAA")("CMP $2140")("BNE $EBBE")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$CC")("PHA")("REP #$20");
  c.ctx(Context::M0X0)("LDA [$3A],Y")("INY")("INY")("TAX")("LDA [$3A],Y")("STA $2142")("INY")("INY")("SEP #$20");
  // Port 1: 1 for a block, 0 for the jump; the overflow of 1 + $7F tells the two apart.
  c.ctx(Context::M1X0)("LDA #$00")("CPX #$0001")("ROL A")("STA $2141")("ADC #$7F")("PLA")("STA $2140");
  c("CMP $2140")("BNE $EBE7")("BVC $EC0B")("LDA #$00");
  c("XBA")("LDA [$3A],Y")("INY")("XBA")("REP #$20");
  c.ctx(Context::M0X0)("STA $2140")("SEP #$20");
  c.ctx(Context::M1X0)("CMP $2140")("BNE $EBFC");
  c("INC A")("DEX")("BNE $EBF0")("ADC #$03")("BNE $EBC7")("BRA $EC05")("REP #$20");
  c.ctx(Context::M0X0)("RTS");
}

// 07:8000-07:8054: the upload of list A (twice A into the word table at 07:8164, an offset into
// the list at 07:8172) through the boot program, which the sound driver hands the ports back to.
// An entry is a bank word and an address word; a negative bank word ends the list, its second
// word the jump address. The image's lists are all empty: the routine waits for the boot
// program's $BBAA, sends the closing jump with the start value $CC and returns by its RTL; the
// set loop from 07:8055 is the solver's.
void sound_upload(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x07, 0x8000, Context::M0X0, "sound upload");
  c("REP #$30")("PHB")("PHK")("PLB")("ASL A")("TAX")("LDA $8164,X")("TAX");
  c("LDA #$8900")("STA $24")("LDA #$8A00")("STA $26")("LDA #$8B00")("STA $0028")("SEP #$20");
  c.ctx(Context::M1X0)("LDA #$CC")("STA $1C")("STZ $23")("BRA $8025")("REP #$20");
  c.ctx(Context::M0X0)("LDA #$BBAA")("CMP $2140")("BNE $802A");
  // 07:802F, each entry.
  c("LDA $8172,X")("STA $1E")("SEP #$20");
  c.ctx(Context::M1X0)("BPL $8055")("STZ $2141")("BPL $803D")("REP #$20");
  // The end: the jump address to ports 2-3, port 1 clear, the start value.
  c.ctx(Context::M0X0)("LDA $8174,X")("STA $2142")("SEP #$20");
  c.ctx(Context::M1X0)("LDA $1C")("STA $2140")("CMP $2140")("BNE $804C")("REP #$20");
  c.ctx(Context::M0X0)("PLB")("RTL");
  if (c.here() != 0x8055) p->push_back("sound upload ends at 07:" + recomp::hex(c.here(), 4));
}

// 7E:2000-200A, the two skip paths and the exit of the executable-WRAM program.
void wram_frame(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x7E, 0x2000, Context::M0X0, "work-RAM program");
  c("SEP #$30");
  c.ctx(Context::M1X1)("PHB")("PHK")("PLB")("REP #$30");
  c.ctx(Context::M0X0)("LDA $53")("BPL $2030");
  // Skip path of pass 1: $94 = $011B, $63 = 0, $B4 = $E9 + $011D, the entry $74 and the word at
  // DB:$0104 through ($B4),Y, $B6 = $B511; on to the choice before pass 2.
  c("LDA #$011B")("STA $94")("STZ $63")("LDA $E9")("CLC")("ADC #$011D")("STA $B4")("LDY #$0000")("LDA #$0074");
  c("STA ($B4),Y")("INY")("LDA $0104")("STA ($B4),Y")("LDA #$B511")("STA $B6")("JMP $2A6D");
  c.at(0x2A6D)("LDA $40")("BPL $2A90");
  // Skip path of pass 2: $50 = 0, $A0 = $B4 - 3, the entry $6C and the word, $A2 = $B3FE.
  c("STZ $50")("LDA $B4")("DEC A")("DEC A")("DEC A")("STA $A0")("LDY #$0000")("LDA #$006C")("STA ($A0),Y")("INY");
  c("LDA $0104")("STA ($A0),Y")("LDA #$B3FE")("STA $A2")("JMP $34AC");
  c.at(0x34AC)("PLB")("RTL");
  // Pass 1's twin of 7E:2C0F (ROL $80), seven cycles in the cycle table.
  c.at(0x21B8)("ROL $80");
}

// The instructions that only one pass has: pass 1 sets $94 to $011E, adds $01A0 to $E7 and lowers
// $94 by 3 in four places; pass 2 exchanges the bytes of $1EDE before its AND.
void pass_differences(FixedMap* f, std::vector<std::string>* p) {
  Code c(f, p, 0x7E, 0x2053, Context::M0X0, "pass 1 only");
  c("LDA #$011E")("STA $94");
  c.at(0x20B7)("CLC")("ADC #$01A0");
  for (uint16_t run : {0x285B, 0x288E, 0x294B}) c.at(run)("DEC $94")("DEC $94")("DEC $94");
  Code(f, p, 0x7E, 0x2AA7, Context::M0X0, "pass 2 only")("XBA");
}

// Pass stage 1 of each pass: the compare values, the start values, the offsets from the base
// word, the table offset and weight, the operands of the stores of stage 6, the products through
// the multiplier, the byte lookups and the exit test.
void pass_setup(FixedMap* f, std::vector<std::string>* p) {
  for (int pass = 0; pass < 2; ++pass) {
    const bool one = pass == 0;
    auto v = [&](const char* a, const char* b) { return std::string(one ? a : b); };
    const auto hex4 = [](unsigned a) { return "$" + recomp::hex(a, 4); };
    const unsigned d = one ? 0 : 0xA57;  // from the table offset on
    Code c(f, p, 0x7E, one ? 0x2030 : 0x2A90, Context::M0X0, "pass set-up");
    c(v("LDA $005B", "LDA $48"))("CLC")("ADC #$04FC")("STA $ED")("STA $F1");
    c(v("LDA $5B", "LDA $48"))("CLC")("ADC #$0304")("STA $EF")("STA $F3")("LDA $1EDE");
    if (!one) c("XBA");
    c("AND #$FF00")("STA $F5");
    c("LDA #$FFFF")(v("STA $1834", "STA $1832"));
    if (one) c("LDA #$011E")("STA $94");
    c("LDA #$0000")("STA $86")("STA $68")(v("STA $63", "STA $50"))("STA $82");
    c("LDA #$00C0")("STA $84")("STA $8A")("LDA #$7FFF")(v("STA $5F", "STA $4C"))("LDA #$0068")(v("STA $61", "STA $4E"));
    c("LDA #$019C")("STA $92")("LDA #$0067")("STA $96")("LDA #$8000")("STA $78");
    c(v("LDA $5B", "LDA $48"))("TAX")("CLC")("ADC #$0180")("STA $7A")("TXA")("EOR #$FFFF")("SEC")(v("ADC $55", "ADC $42"))("STA $7C");
    c(v("LDA $59", "LDA $46"))("TAX")("LSR A")("LSR A")("LSR A")("LSR A")("AND #$FFFE")("STA $9A")("TAY");
    c("TXA")("AND #$001F")("EOR #$001F")("INC A")("STA $8E");
    c("LDA $E9")(v("STA $280A", "STA $3261"))("DEC A")(v("STA $2805", "STA $325C"))("LDA $E7");
    if (one) c("CLC")("ADC #$01A0");
    c(v("STA $2838", "STA $328F"))("INC A")("INC A")(v("STA $2828", "STA $327F"));
    c("LDA $5800,Y")("STA $9E")("AND #$7FFE")("TAX")("LDA $3960,X")("SEC")(v("SBC #$00DB", "SBC #$006B"))("STA $9C");
    c("LDA $4C02,Y")("ASL A")("ASL A")("ASL A")("SEP #$20");
    c.ctx(Context::M1X0)("STA $00211B")("XBA")("STA $00211B")("LDA $8E")("STA $00211C")("LDA $002134")("ASL A")("REP #$20");
    c.ctx(Context::M0X0)("LDA $002135")("ADC $7C")("STA $7C");
    c(v("LDA $5D", "LDA $4A"))("STA $98")("EOR #$FFFF")("SEC")(v("ADC $57", "ADC $44"))("ASL A")("STA $6E");
    c("ASL A")("ASL A")("ASL A")("SEP #$20");
    c.ctx(Context::M1X0)("STA $00211B")("XBA")("STA $00211B")("LDA $8E")("STA $00211C")("CLC")("ADC #$80")("STA $8E");
    c("LDA $002134")("ASL A")("REP #$20");
    c.ctx(Context::M0X0)("LDA $002135")("ADC #$0000")("STA $8C");
    c("LDA $4000,Y")("TAX")("EOR #$FFFF")("SEC")("ADC $6E")("STA $90")("TXA")("SEC")("SBC $4002,Y");
    c("ASL A")("ASL A")("ASL A")("SEP #$20");
    c.ctx(Context::M1X0)("STA $00211B")("XBA")("STA $00211B")("LDA $8E")("DEC A")("AND #$1F")("EOR #$1F")("STA $00211C");
    c("LDA $002134")("ASL A")("REP #$20");
    c.ctx(Context::M0X0)("LDA $002135")("ADC $90")("STA $90");
    c("LDX $8E")("LDA $342E,X")("AND #$00FF")("TAX")("CMP #$00C0")("BCC " + hex4(0x217E + d))("ORA #$FF00")("LDX #$0000");
    c("STA $8A")("STA $88")("SEC")("LDA #$00C0")("SBC $88")("STA $88")("LDA $38A0,X")("AND #$00FF");
    c("STA " + hex4(0x226A + d))("LDA $8C")("BNE " + hex4(0x219B + d))("CLC")("JMP " + hex4(0x2269 + d));
    if (c.here() != (one ? 0x219B : 0x2BF2)) p->push_back("pass set-up ends at " + hex4(c.here()));
  }
}

// The end of each pass from its pointer step: the band pointer down by 3 (and $94 with it in
// pass 1), the closing band, the record count in 8-byte records, and the refill of the line
// entries c to $96 from the ROM table by a block move, c being the refill count that $E7
// selects; then the new count.
void pass_close(FixedMap* f, std::vector<std::string>* p) {
  const struct {
    uint16_t at;
    const char *pointer, *count, *records, *table, *base, *exit;
    const char* refill[2];
  } passes[] = {{0x29EF, "$B4", "#$0008", "$63", "#$FB69", "$2838", "BRA $2A6D", {"$1ED2", "$1ED4"}},
                {0x3434, "$A0", "#$0004", "$50", "#$F7E9", "$328F", "BRA $34AC", {"$1ECE", "$1ED0"}}};
  // The top-band fill's end: the routine address, $96 = $FFFF and the jump to the pointer step.
  Code(f, p, 0x7E, 0x2917, Context::M0X0, "top-band fill")("STA $B6")("LDA #$FFFF")("STA $96")("JMP $29EF");
  Code(f, p, 0x7E, 0x335F, Context::M0X0, "top-band fill")("LDA #$B49B")("STA $A2")("LDA #$FFFF")("STA $96")("JMP $3434");
  for (const auto& s : passes) {
    Code c(f, p, 0x7E, s.at, Context::M0X0, "pass close");
    const std::string ptr = s.pointer;
    c("DEC " + ptr)("DEC " + ptr)("DEC " + ptr);
    if (s.at == 0x29EF) c("DEC $94")("DEC $94")("DEC $94");
    const uint16_t y = c.here();
    // The run-out path's last test, before the pointer step: a band left empty goes straight
    // to the closing band.
    Code(f, p, 0x7E, uint16_t(s.at - 2), Context::M0X0, "run-out path")("BEQ $" + recomp::hex(uint16_t(y + 3), 4));
    c("LDY #$0000");
    c(std::string("LDA ") + s.count)("STA (" + ptr + "),Y")("INY")("LDA $0104")("STA (" + ptr + "),Y");
    c(std::string("LDA ") + s.records)("LSR A")("LSR A")("LSR A")(std::string("STA ") + s.records);
    c("LDA $E7")("CMP #$08D2");
    const uint16_t second = uint16_t(y + 0x48);
    c("BEQ $" + recomp::hex(second, 4));
    for (int k = 0; k < 2; ++k) {
      const std::string refill = s.refill[k];
      const uint16_t store = uint16_t(y + (k ? 0x6C : 0x40));
      c("LDA $96")("INC A")("SEC")("SBC " + refill)("BCC $" + recomp::hex(store, 4))("BEQ $" + recomp::hex(store, 4));
      c("ASL A")("ASL A")("PHA")("LDA " + refill)("ASL A")("ASL A")("PHA");
      c("CLC")(std::string("ADC ") + s.table)("TAX")("PLA")("CLC")(std::string("ADC ") + s.base)("TAY")("PLA")("DEC A");
      c("MVN $7E,$05")("LDA $96")("INC A")("STA " + refill);
      if (k == 0) c(s.exit);
    }
  }
}

// The main loop of window 00:8400 calls the routines that the window's description names: the
// name fields and car records of window 00:8800, 00:9381 of window 00:9000, the countdowns, the
// name-field stream of 00:DA75, the race display's numbers at 00:CE61, the wait routine and the
// object lists of bank 01. Nothing calls 00:90CC, which no description names a caller of.
// The display's numbers are drawn only on some rounds: a branch passes over each of the calls of
// 00:CE61 after the work-RAM program's at 00:85F6 (that routine's MVN at 00:D3EA sets DB), so
// the loop reaches 00:870F with the data bank that the program's calls keep.
void main_loop(FixedMap* f, std::vector<std::string>* p) {
  const struct {
    uint16_t at;
    const char* call;
  } calls[] = {{0x84D1, "JSR $8878"}, {0x84D4, "JSR $8910"}, {0x84D7, "JSL $018000"}, {0x85E8, "JSR $CE61"},
               {0x8600, "JSR $9381"}, {0x8603, "JSR $B18C"}, {0x8606, "JSR $B33B"}, {0x8609, "JSR $DA75"},
               {0x8667, "JSR $CE61"}, {0x86C9, "JSR $EC0E"}, {0x86FC, "JSR $CE61"}};
  for (const auto& c : calls) Code(f, p, 0x00, c.at, Context::M0X0, "main loop")(c.call);
  for (uint16_t call : {0x8667, 0x86FC}) {
    Fixed branch;
    branch.role = Role::Branch;
    branch.target = call + 3;
    branch.why = "main loop: a round without the call of 00:CE61 at " + addr_text(0x00, call);
    fix(f, 0x00, uint16_t(call - 2), ctx_bit(Context::M0X0), branch);
  }
}

// Instructions that the counts ask for and that the solver keeps out of the gaps: the data bank
// set from the program bank, the direct page of the interrupt code.
void kept(FixedMap* f, std::vector<std::string>* p) {
  // Bank 0F's code sets DB to its own bank; 00:8873 sets it back before the jump to 00:812A.
  Code(f, p, 0x0F, 0x806D, Context::M0X0, "bank-0F entry")("PHK")("PLB");
  // The block move at 00:C059 runs with X and DB saved (PLB and PLX at 00:C05C).
  Code(f, p, 0x00, 0xC054, Context::M0X0, "block move of 00:C059")("PHX")("PHB");
  // The HDMA set-up at 00:B631 sets DB from PB.
  Code(f, p, 0x00, 0xB631, Context::M0X0, "HDMA set-up")("PHK")("PLB");
  // The interrupt code sets the direct page to $0000 or $2100 (eight TCD).
  for (uint16_t a : {0xB9B7, 0xBA19, 0xBA3E, 0xBA82, 0xBAA7, 0xBCD6, 0xBD28, 0xBD84})
    Code(f, p, 0x00, a, Context::M0X0, "interrupt code's direct page")("TCD");
}

}  // namespace

void emit_sound_lists(std::vector<uint8_t>* image) {
  // Every word of the table at 07:8164 (lists 0-6) leads to the one entry at 07:8172, the end
  // with the jump address $0800.
  std::vector<uint8_t>& img = *image;
  auto word = [&](uint16_t address, uint16_t value) {
    img[size_t(image_offset(0x07, address))] = uint8_t(value);
    img[size_t(image_offset(0x07, uint16_t(address + 1)))] = uint8_t(value >> 8);
  };
  for (uint16_t a = 0x8164; a < 0x8172; a += 2) word(a, 0);
  word(0x8172, 0xFFFF);
  word(0x8174, 0x0800);
}

void code_routines(FixedMap* fixed, std::vector<std::string>* problems) {
  power_on(fixed, problems);
  decompressor(fixed, problems);
  boot_loader(fixed, problems);
  sound_upload(fixed, problems);
  wram_frame(fixed, problems);
  pass_differences(fixed, problems);
  pass_setup(fixed, problems);
  pass_close(fixed, problems);
  main_loop(fixed, problems);
  kept(fixed, problems);
}

}  // namespace game_image
