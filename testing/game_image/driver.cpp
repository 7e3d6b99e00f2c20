#include "driver.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "audio/smp_proof.h"
#include "proof_search.h"
#include "recomp/hex.h"
#include "smp_code.h"

namespace game_image {

namespace {

// Direct-page variables; the per-voice ones are arrays of eight, indexed by the voice in X.
constexpr int kPtr = 0x00;        // word: the event pointer of the voice being read
constexpr int kVoice = 0x02;      // the voice being read
constexpr int kLastPort = 0x04;   // the last port-0 value taken
constexpr int kArg = 0x05;        // the command's argument
constexpr int kFlags = 0x06;      // bit 0 fading, bit 1 effect started, bit 5 echo, bit 7 playing
constexpr int kTempo = 0x07;
constexpr int kTempoSum = 0x08;
constexpr int kMaster = 0x09;
constexpr int kFadeTarget = 0x0A;
constexpr int kKeyOn = 0x0C;
constexpr int kKeyOff = 0x0D;
constexpr int kTemp = 0x0E;
constexpr int kTrackLo = 0x10, kTrackHi = 0x18, kWait = 0x20, kInstrument = 0x28, kVolume = 0x30;
constexpr int kNote = 0x38, kPitchLo = 0x40, kPitchHi = 0x48, kVibPhase = 0x50, kVibDepth = 0x58;
constexpr int kPan = 0x60, kLoops = 0x68, kLoopLo = 0x70, kLoopHi = 0x78, kTranspose = 0x80, kDetune = 0x88;
constexpr int kWork = 0x90;    // word: a table pointer
constexpr int kPitch = 0x92;   // word
constexpr int kSong = 0x94;    // word: the song's voice list
constexpr int kEchoFeedback = 0x97, kEchoVolume = 0x98;
constexpr int kDetuneWord = 0x9C;
constexpr int kRandom = 0xA0;  // word
// Absolute variables.
constexpr int kMuted = 0x0200, kEchoVoices = 0x0201, kQueried = 0x0202, kLastExtra = 0x0203;
constexpr int kStatus = 0x0204, kMeter = 0x0205, kLevels = 0x0300, kPeaks = 0x0308;
constexpr int kEchoBuffer = 0x0400, kDirectory = 0x0500;  // the S-DSP's ESA and DIR pages
// I/O registers.
constexpr int kDspAddr = 0xF2, kDspData = 0xF3, kPort0 = 0xF4, kPort1 = 0xF5, kPort2 = 0xF6, kPort3 = 0xF7;
constexpr int kControl = 0xF1, kTimer0 = 0xFA, kCounter0 = 0xFD;

constexpr int kBootProgram = 0xFFC0;
constexpr int kReload = 0x18;  // port 1: back to the boot program for an upload

constexpr int kCommands = 9;
constexpr int kEvents = 12;
constexpr int kExtras = 3;
constexpr int kSongs = 4;
constexpr int kEffects = 2;

constexpr const char* kCommandNames[kCommands] = {"cmd_query", "cmd_play", "cmd_stop", "cmd_volume", "cmd_echo",
                                                  "cmd_fade",  "cmd_tempo", "cmd_mute", "cmd_effect"};
constexpr const char* kEventNames[kEvents] = {"ev_end",     "ev_instrument", "ev_volume", "ev_pan",
                                              "ev_tempo",   "ev_vibrato",    "ev_loop",   "ev_loop_end",
                                              "ev_jump",    "ev_transpose",  "ev_extra",  "ev_echo_voice"};
constexpr const char* kExtraNames[kExtras] = {"ext_feedback", "ext_echo_volume", "ext_detune"};

using Piece = std::function<void(SmpCode&)>;

// The register set-up that brings the code to the driver's size: `pairs` writes of A to voice
// registers and `full` writes of an immediate, A counting up in `steps` between them.
struct Setup {
  int pairs = 0, full = 0, steps = 0;
};

void reset(SmpCode& a) {
  a.label("reset")("CLRP")("MOV X,#imm", {0xEF})("MOV SP,X")("MOV A,#imm", {0})("MOV X,A");
  a.label("clear")("MOV (X)+,A")("CMP X,#imm", {0xF0})("BNE rel", {"clear"});
  a("CALL !abs", {"ram_init"})("CALL !abs", {"dsp_init"})("CALL !abs", {"voice_setup"})("CALL !abs", {"timer_start"});
  a("MOV dp,#imm", {kTempo, 0x30})("MOV dp,#imm", {kMaster, 0x60})("MOV dp,#imm", {kRandom, 0x5A});
  a("JMP !abs", {"main"});
}

// (register, value) pairs from dsp_table up to a register with bit 7 set.
void dsp_init(SmpCode& a) {
  a.label("dsp_init")("MOV dp,#imm", {kWork, "<dsp_table"})("MOV dp,#imm", {kWork + 1, ">dsp_table"})("MOV Y,#imm", {0});
  a.label("di_next")("MOV A,[dp]+Y", {kWork})("BMI rel", {"di_done"})("MOV dp,A", {kDspAddr})("INC Y");
  a("MOV A,[dp]+Y", {kWork})("MOV dp,A", {kDspData})("INC Y")("BRA rel", {"di_next"});
  a.label("di_done")("RET");
}

// The variables of pages 2 and 3 and the echo buffer cleared; all four sources of the directory
// start and loop at the driver's sample.
void ram_init(SmpCode& a) {
  a.label("ram_init")("MOV A,#imm", {0})("MOV Y,#imm", {0});
  a.label("ri_clear")("MOV !abs+Y,A", {kMuted})("MOV !abs+Y,A", {kLevels})("MOV !abs+Y,A", {kEchoBuffer})("INC Y");
  a("CMP Y,#imm", {0x10})("BNE rel", {"ri_clear"})("MOV Y,#imm", {0});
  a.label("ri_source")("MOV A,#imm", {"<sample"})("MOV !abs+Y,A", {kDirectory})("MOV !abs+Y,A", {kDirectory + 2});
  a("MOV A,#imm", {">sample"})("MOV !abs+Y,A", {kDirectory + 1})("MOV !abs+Y,A", {kDirectory + 3});
  a("INC Y")("INC Y")("INC Y")("INC Y")("CMP Y,#imm", {0x10})("BNE rel", {"ri_source"})("RET");
}

void voice_setup(SmpCode& a, const Setup& s) {
  a.label("voice_setup")("MOV A,#imm", {0});
  const int writes = s.pairs + s.full;
  for (int i = 0; i < writes; ++i) {
    constexpr int kRegisters[] = {0, 1, 2, 3, 5, 6, 7};  // volume, pitch, envelope and gain, not the source
    const int reg = (i % 8) << 4 | kRegisters[(i / 8) % 7];
    if (i < s.steps) a("INC A");
    a("MOV dp,#imm", {kDspAddr, reg});
    if (i < s.full)
      a("MOV dp,#imm", {kDspData, (i * 7) & 0x7F});
    else
      a("MOV dp,A", {kDspData});
  }
  for (int i = writes; i < s.steps; ++i) a("INC A");
  a("RET");
}

void timer_start(SmpCode& a) {
  // Timer 0 every 10 ms; the input ports cleared; the boot program hidden.
  a.label("timer_start")("MOV dp,#imm", {kTimer0, 0x50})("MOV dp,#imm", {kControl, 0x31})("MOV A,dp", {kCounter0});
  a("RET");
}

void main_loop(SmpCode& a) {
  a.label("main")("MOV Y,dp", {kCounter0})("BEQ rel", {"main"})("CALL !abs", {"read_command"});
  a("CALL !abs", {"tempo_tick"})("CALL !abs", {"fade_tick"})("CALL !abs", {"keys_flush"});
  a("CALL !abs", {"status"})("CALL !abs", {"random"})("CALL !abs", {"levels"})("CALL !abs", {"levels_decay"});
  a("BRA rel", {"main"});
}

// $18 on port 1 hands the sound processor back to the boot program, which takes the next upload
// (the game's bank-07 routine) and jumps to where it ends; else a new value on port 0 runs
// command port 1 (argument port 2) and is echoed.
void read_command(SmpCode& a) {
  a.label("read_command")("MOV A,dp", {kPort1})("CMP A,#imm", {kReload})("BEQ rel", {"rc_reload"});
  a("MOV A,dp", {kPort0})("CMP A,dp", {kLastPort})("BEQ rel", {"rc_done"});
  a("MOV dp,A", {kLastPort})("MOV A,dp", {kPort2})("MOV dp,A", {kArg})("MOV A,dp", {kPort1});
  a("CMP A,#imm", {kCommands})("BCS rel", {"rc_echo"})("ASL A")("MOV X,A")("CALL !abs", {"command_jump"});
  a.label("rc_echo")("MOV A,dp", {kLastPort})("MOV dp,A", {kPort0});
  a.label("rc_done")("RET");
  a.label("command_jump")("JMP [!abs+X]", {"commands"});
  // Timers off and the boot program shown; it starts afresh, its stack and direct page too. Its
  // address is pushed and returned to, since no byte of the driver may be $FF.
  a.label("rc_reload")("MOV dp,#imm", {kControl, 0x80})("MOV Y,#imm", {0})("DEC Y")("MOV A,Y")("PUSH A");
  a("MOV A,#imm", {kBootProgram & 0xFF})("PUSH A")("RET");
}

// Port 2 and 3: the note and wait of voice arg, then the next event byte of the voice last read.
void cmd_query(SmpCode& a) {
  a.label("cmd_query")("MOV A,dp", {kArg})("AND A,#imm", {7})("MOV X,A")("MOV !abs,X", {kQueried});
  a("MOV A,dp+X", {kNote})("MOV dp,A", {kPort2})("MOV A,dp+X", {kWait})("MOV dp,A", {kPort3});
  a("MOV X,#imm", {0})("MOV A,[dp+X]", {kPtr})("MOV dp,A", {kPort2})("MOV Y,!abs", {kStatus})("MOV dp,Y", {kPort3});
  a("RET");
}

// Song arg & 3: each voice's track from the song's list, its wait 1.
void cmd_play(SmpCode& a) {
  a.label("cmd_play")("MOV A,dp", {kArg})("AND A,#imm", {kSongs - 1})("XCN A")("MOV dp,#imm", {kSong, "<songs"});
  a("MOV dp,#imm", {kSong + 1, ">songs"})("MOV Y,#imm", {0})("ADDW YA,dp", {kSong})("MOVW dp,YA", {kSong});
  a("MOV Y,#imm", {0})("MOV X,#imm", {0});
  a.label("cp_voice")("MOV A,[dp]+Y", {kSong})("MOV dp+X,A", {kTrackLo})("INC Y")("MOV A,[dp]+Y", {kSong});
  a("MOV dp+X,A", {kTrackHi})("INC Y")("MOV A,#imm", {1})("MOV dp+X,A", {kWait})("MOV A,#imm", {0});
  a("MOV dp+X,A", {kLoops})("MOV dp+X,A", {kTranspose})("MOV dp+X,A", {kDetune})("INC X")("CMP X,#imm", {8});
  a("BNE rel", {"cp_voice"})("SET1 dp.7", {kFlags})("RET");
}

// Every voice's track ended and keyed off.
void cmd_stop(SmpCode& a) {
  a.label("cmd_stop")("CLR1 dp.7", {kFlags})("MOV A,dp", {kFlags})("AND A,#imm", {0xFD})("MOV dp,A", {kFlags});
  a("MOV X,#imm", {7})("MOV A,#imm", {0});
  a.label("cs_voice")("MOV dp+X,A", {kTrackHi})("DEC X")("BPL rel", {"cs_voice"})("MOV Y,#imm", {0})("DEC Y");
  a("MOV dp,Y", {kKeyOff})("RET");
}

void cmd_volume(SmpCode& a) {
  a.label("cmd_volume")("MOV A,dp", {kArg})("MOV dp,A", {kMaster})("JMP !abs", {"master_out"});
}

void cmd_echo(SmpCode& a) {
  a.label("cmd_echo")("MOV A,dp", {kArg})("BEQ rel", {"ce_off"})("SET1 dp.5", {kFlags});
  a("MOV dp,#imm", {kEchoFeedback, 0x40})("MOV dp,#imm", {kEchoVolume, 0x30})("JMP !abs", {"echo_out"});
  a.label("ce_off")("CLR1 dp.5", {kFlags})("JMP !abs", {"echo_out"});
}

void cmd_tempo(SmpCode& a) {
  a.label("cmd_tempo")("MOV A,dp", {kArg})("MOV dp,A", {kTempo})("CMP dp,#imm", {kTempo, 8})("BCS rel", {"ct_done"});
  a("MOV dp,#imm", {kTempo, 8});
  a.label("ct_done")("RET");
}

// Arg bit 7 clear: mutes the voices of its bits; set: unmutes them.
void cmd_mute(SmpCode& a) {
  a.label("cmd_mute")("MOV A,dp", {kArg})("BMI rel", {"cm_clear"})("TSET1 !abs", {kMuted})("RET");
  a.label("cm_clear")("AND A,#imm", {0x7F})("TCLR1 !abs", {kMuted})("RET");
}

// Effect arg on the highest voice without a track.
void cmd_effect(SmpCode& a) {
  a.label("cmd_effect")("MOV A,dp", {kArg})("CMP A,#imm", {kEffects})("BCS rel", {"cf_done"})("ASL A")("MOV Y,A");
  a("MOV dp,#imm", {kWork, "<effects"})("MOV dp,#imm", {kWork + 1, ">effects"})("MOV X,#imm", {7})("MOV A,#imm", {0});
  a.label("cf_find")("CBNE dp+X,rel", {kTrackHi, "cf_next"})("MOV A,[dp]+Y", {kWork})("MOV dp+X,A", {kTrackLo});
  a("INC Y")("MOV A,[dp]+Y", {kWork})("MOV dp+X,A", {kTrackHi})("MOV A,#imm", {1})("MOV dp+X,A", {kWait});
  a("MOV A,dp", {kFlags})("OR A,#imm", {0x02})("MOV dp,A", {kFlags})("SET1 dp.7", {kFlags})("RET");
  a.label("cf_next")("DEC X")("BPL rel", {"cf_find"});
  a.label("cf_done")("RET");
}

// The last routine: the fade towards arg starts.
void cmd_fade(SmpCode& a) {
  a.label("cmd_fade")("MOV A,dp", {kArg})("MOV dp,A", {kFadeTarget})("MOV A,dp", {kFlags})("OR A,#imm", {0x01});
  a("MOV dp,A", {kFlags})("RET");
}

void tempo_tick(SmpCode& a) {
  a.label("tempo_tick")("MOV A,dp", {kTempoSum})("CLRC")("ADC A,dp", {kTempo})("MOV dp,A", {kTempoSum});
  a("BCC rel", {"tt_done"})("BBC dp.7,rel", {kFlags, "tt_done"})("MOV X,#imm", {7});
  a.label("tt_voice")("CALL !abs", {"voice_tick"})("DEC X")("BPL rel", {"tt_voice"});
  a.label("tt_done")("RET");
}

void voice_tick(SmpCode& a) {
  a.label("voice_tick")("MOV A,dp+X", {kTrackHi})("BEQ rel", {"vt_done"})("DEC dp+X", {kWait})("BNE rel", {"vt_vibrato"});
  a("MOV dp,X", {kVoice})("CALL !abs", {"read_events"})("MOV X,dp", {kVoice});
  a.label("vt_vibrato")("CALL !abs", {"vibrato"});
  a.label("vt_done")("RET");
}

// Events up to the next note or rest: below $60 a note and its wait, $60-$7F a rest, $80 on an
// event of the table.
void read_events(SmpCode& a) {
  a.label("read_events")("MOV A,dp+X", {kTrackLo})("MOV dp,A", {kPtr})("MOV A,dp+X", {kTrackHi})("MOV dp,A", {kPtr + 1});
  a("MOV Y,#imm", {0});
  a.label("re_next")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("CMP A,#imm", {0x60})("BCC rel", {"re_note"});
  a("CMP A,#imm", {0x80})("BCC rel", {"re_rest"})("AND A,#imm", {0x1F})("CMP A,#imm", {kEvents})("BCS rel", {"re_next"});
  a("ASL A")("CALL !abs", {"event_call"})("MOV X,dp", {kVoice})("MOV Y,#imm", {0})("MOV A,dp", {kPtr + 1});
  a("BNE rel", {"re_next"})("BRA rel", {"re_store"});
  a.label("re_rest")("AND A,#imm", {0x1F})("INC A")("MOV dp+X,A", {kWait})("BRA rel", {"re_store"});
  a.label("re_note")("CLRC")("ADC A,!abs+X", {kTranspose})("MOV dp+X,A", {kNote})("MOV A,[dp]+Y", {kPtr});
  a("INCW dp", {kPtr})("MOV dp+X,A", {kWait})("CALL !abs", {"note_on"});
  a.label("re_store")("MOVW YA,dp", {kPtr})("MOV dp+X,A", {kTrackLo})("MOV A,Y")("MOV dp+X,A", {kTrackHi})("RET");
}

// Event A / 2: its handler's address pushed and returned to.
void event_call(SmpCode& a) {
  a.label("event_call")("MOV X,A")("MOV A,!abs+X", {"events+1"})("PUSH A")("MOV A,!abs+X", {"events"})("PUSH A");
  a("MOV X,dp", {kVoice})("RET");
}

// Each event handler: X the voice, [kPtr] its first argument byte.
void ev_end(SmpCode& a) { a.label("ev_end")("MOV A,#imm", {0})("MOV dp,A", {kPtr + 1})("RET"); }

void ev_byte(SmpCode& a, const char* label, int array) {
  a.label(label)("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp+X,A", {array})("RET");
}

void ev_instrument(SmpCode& a) {
  a.label("ev_instrument")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp+X,A", {kInstrument});
  a("JMP !abs", {"instrument_out"});
}

// Pan 0-$FE, kept halved.
void ev_pan(SmpCode& a) {
  a.label("ev_pan")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("LSR A")("MOV dp+X,A", {kPan})("RET");
}

void ev_tempo(SmpCode& a) {
  a.label("ev_tempo")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp,A", {kTempo})("RET");
}

void ev_vibrato(SmpCode& a) {
  a.label("ev_vibrato")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp+X,A", {kVibDepth})("MOV A,#imm", {0});
  a("MOV dp+X,A", {kVibPhase})("RET");
}

void ev_loop(SmpCode& a) {
  a.label("ev_loop")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp+X,A", {kLoops})("MOV A,dp", {kPtr});
  a("MOV dp+X,A", {kLoopLo})("MOV A,dp", {kPtr + 1})("MOV dp+X,A", {kLoopHi})("RET");
}

void ev_loop_end(SmpCode& a) {
  a.label("ev_loop_end")("DEC dp+X", {kLoops})("BEQ rel", {"le_done"})("MOV A,dp+X", {kLoopLo})("MOV dp,A", {kPtr});
  a("MOV A,dp+X", {kLoopHi})("MOV dp,A", {kPtr + 1});
  a.label("le_done")("RET");
}

void ev_jump(SmpCode& a) {
  a.label("ev_jump")("MOV A,[dp]+Y", {kPtr})("PUSH A")("INC Y")("MOV A,[dp]+Y", {kPtr})("MOV dp,A", {kPtr + 1});
  a("POP A")("MOV dp,A", {kPtr})("RET");
}

// A transpose in offset binary ($80 none) kept in two's complement.
void ev_transpose(SmpCode& a) {
  a.label("ev_transpose")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("ASL A")("NOTC")("ROR A");
  a("MOV dp+X,A", {kTranspose})("RET");
}

// Extra event: its number, then its argument, through the table of extras.
void ev_extra(SmpCode& a) {
  a.label("ev_extra")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("CMP A,#imm", {kExtras})("BCS rel", {"ex_done"});
  a("ASL A")("MOV Y,A")("MOV !abs,Y", {kLastExtra})("MOV A,!abs+Y", {"extras+1"})("PUSH A");
  a("MOV A,!abs+Y", {"extras"})("PUSH A")("MOV Y,#imm", {0});
  a.label("ex_done")("RET");
}

void ev_echo_voice(SmpCode& a) {
  a.label("ev_echo_voice")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp,A", {kTemp});
  a("MOV A,!abs+X", {"voice_bits"})("MOV Y,dp", {kTemp})("BEQ rel", {"ev_echo_off"})("TSET1 !abs", {kEchoVoices});
  a("JMP !abs", {"echo_out"});
  a.label("ev_echo_off")("TCLR1 !abs", {kEchoVoices})("JMP !abs", {"echo_out"});
}

void ext_byte(SmpCode& a, const char* label, int address) {
  a.label(label)("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp,A", {address})("JMP !abs", {"echo_out"});
}

void ext_detune(SmpCode& a) {
  a.label("ext_detune")("MOV A,[dp]+Y", {kPtr})("INCW dp", {kPtr})("MOV dp+X,A", {kDetune})("RET");
}

// The note's pitch: the top octave's pitch of its semitone halved for each octave below 7.
void note_on(SmpCode& a) {
  a.label("note_on")("MOV A,dp+X", {kNote})("PUSH X")("MOV Y,#imm", {0})("MOV X,#imm", {12})("DIV YA,X");
  a("MOV dp,A", {kTemp})("MOV A,Y")("ASL A")("MOV Y,A")("MOV A,!abs+Y", {"pitches"})("MOV dp,A", {kPitch});
  a("MOV A,!abs+Y", {"pitches+1"})("MOV dp,A", {kPitch + 1})("MOV A,dp", {kTemp})("EOR A,#imm", {7});
  a("BEQ rel", {"no_shift"})("MOV Y,A");
  a.label("shift")("LSR dp", {kPitch + 1})("ROR dp", {kPitch})("DBNZ Y,rel", {"shift"});
  a.label("no_shift")("POP X")("MOV A,dp", {kPitch})("MOV dp+X,A", {kPitchLo})("MOV A,dp", {kPitch + 1});
  a("MOV dp+X,A", {kPitchHi})("CALL !abs", {"voice_out"})("MOV A,!abs+X", {"voice_bits"})("MOV dp,A", {kTemp});
  a("OR dp,dp", {kKeyOn, kTemp})("RET");
}

// Volume left and right from the volume and pan, then the pitch.
void voice_out(SmpCode& a) {
  a.label("voice_out")("MOV A,X")("XCN A")("MOV dp,A", {kDspAddr})("MOV Y,dp+X", {kPan})("MOV A,dp+X", {kVolume});
  a("MUL YA")("MOV dp,Y", {kDspData})("INC dp", {kDspAddr})("MOV A,#imm", {0x7F})("SETC")("SBC A,!abs+X", {kPan});
  a("MOV Y,A")("MOV A,dp+X", {kVolume})("MUL YA")("MOV dp,Y", {kDspData})("INC dp", {kDspAddr});
  a("MOV A,dp+X", {kPitchLo})("MOV dp,A", {kDspData})("INC dp", {kDspAddr})("MOV A,dp+X", {kPitchHi});
  a("MOV dp,A", {kDspData})("RET");
}

// Source, envelope and gain of instrument & 3.
void instrument_out(SmpCode& a) {
  a.label("instrument_out")("MOV A,dp+X", {kInstrument})("AND A,#imm", {3})("ASL A")("ASL A")("MOV Y,A")("MOV A,X");
  a("XCN A")("OR A,#imm", {4})("MOV dp,A", {kDspAddr})("MOV dp,#imm", {kTemp, 4});
  a.label("io_next")("MOV A,!abs+Y", {"instruments"})("MOV dp,A", {kDspData})("INC dp", {kDspAddr})("INC Y");
  a("DBNZ dp,rel", {kTemp, "io_next"})("RET");
}

// Depth d (1-2) moves the pitch by row d - 1 of the sine table, up in the first half of each
// 32-step period and down in the second; the detune lowers it.
void vibrato(SmpCode& a) {
  a.label("vibrato")("MOV A,dp+X", {kVibDepth})("BEQ rel", {"vb_done"})("DEC A")("AND A,#imm", {1})("XCN A");
  a("MOV dp,A", {kTemp})("INC dp+X", {kVibPhase})("MOV A,dp+X", {kVibPhase})("AND A,#imm", {0x0F})("CLRC");
  a("ADC A,dp", {kTemp})("MOV Y,A")("MOV A,dp+X", {kVibPhase})("AND A,#imm", {0x10})("BNE rel", {"vb_down"});
  a("MOV A,dp+X", {kPitchLo})("CLRC")("ADC A,!abs+Y", {"sines"})("MOV dp,A", {kPitch})("MOV A,dp+X", {kPitchHi});
  a("ADC A,#imm", {0})("BRA rel", {"vb_write"});
  a.label("vb_down")("MOV A,dp+X", {kPitchLo})("SETC")("SBC A,!abs+Y", {"sines"})("MOV dp,A", {kPitch});
  a("MOV A,dp+X", {kPitchHi})("SBC A,#imm", {0});
  a.label("vb_write")("MOV dp,A", {kPitch + 1})("MOV A,dp+X", {kDetune})("MOV dp,A", {kDetuneWord});
  a("MOV dp,#imm", {kDetuneWord + 1, 0})("MOVW YA,dp", {kPitch})("SUBW YA,dp", {kDetuneWord})("MOVW dp,YA", {kPitch});
  a("MOV A,X")("XCN A")("OR A,#imm", {2})("MOV dp,A", {kDspAddr})("MOV A,dp", {kPitch})("MOV dp,A", {kDspData});
  a("INC dp", {kDspAddr})("MOV A,dp", {kPitch + 1})("MOV dp,A", {kDspData});
  a.label("vb_done")("RET");
}

void fade_tick(SmpCode& a) {
  a.label("fade_tick")("BBC dp.0,rel", {kFlags, "fd_done"})("CMP dp,dp", {kMaster, kFadeTarget})("BEQ rel", {"fd_end"});
  a("BCC rel", {"fd_up"})("DEC dp", {kMaster})("JMP !abs", {"master_out"});
  a.label("fd_up")("INC dp", {kMaster})("JMP !abs", {"master_out"});
  a.label("fd_end")("MOV A,dp", {kFlags})("AND A,#imm", {0xFE})("MOV dp,A", {kFlags});
  a.label("fd_done")("RET");
}

void master_out(SmpCode& a) {
  a.label("master_out")("MOV A,dp", {kMaster})("MOV dp,#imm", {kDspAddr, 0x0C})("MOV dp,A", {kDspData});
  a("MOV dp,#imm", {kDspAddr, 0x1C})("MOV dp,A", {kDspData})("RET");
}

// Echo voices, feedback and volume with echo on; else no echo voices and echo writes off.
void echo_out(SmpCode& a) {
  a.label("echo_out")("PUSH Y")("MOV A,dp", {kFlags})("AND A,#imm", {0x20})("BEQ rel", {"eo_off"});
  a("MOV A,!abs", {kEchoVoices});
  a("MOV dp,#imm", {kDspAddr, 0x4D})("MOV dp,A", {kDspData})("MOV dp,#imm", {kDspAddr, 0x0D})("MOV A,dp", {kEchoFeedback});
  a("MOV dp,A", {kDspData})("MOV A,dp", {kEchoVolume})("MOV dp,#imm", {kDspAddr, 0x2C})("MOV dp,A", {kDspData});
  a("MOV dp,#imm", {kDspAddr, 0x3C})("MOV dp,A", {kDspData})("MOV dp,#imm", {kDspAddr, 0x6C});
  a("MOV dp,#imm", {kDspData, 0x00})("POP Y")("RET");
  a.label("eo_off")("MOV dp,#imm", {kDspAddr, 0x4D})("MOV dp,#imm", {kDspData, 0x00})("MOV dp,#imm", {kDspAddr, 0x6C});
  a("MOV dp,#imm", {kDspData, 0x20})("POP Y")("RET");
}

// Key-off, then key-on of the voices that are not muted.
void keys_flush(SmpCode& a) {
  a.label("keys_flush")("MOV X,#imm", {kKeyOff})("MOV A,(X)")("MOV dp,#imm", {kDspAddr, 0x5C})("MOV dp,A", {kDspData});
  a("MOV A,#imm", {0})("MOV (X),A")("MOV A,!abs", {kMuted})("EOR A,dp", {kKeyOn})("AND A,dp", {kKeyOn});
  a("BEQ rel", {"kf_done"})("MOV dp,#imm", {kDspAddr, 0x4C})("MOV dp,A", {kDspData})("MOV dp,#imm", {kKeyOn, 0});
  a.label("kf_done")("RET");
}

// Port 3: bit 0 an effect started, bit 1 playing.
void status(SmpCode& a) {
  a.label("status")("MOV A,#imm", {0})("BBC dp.1,rel", {kFlags, "st_play"})("INC A");
  a.label("st_play")("BBS dp.7,rel", {kFlags, "st_on"})("BRA rel", {"st_out"});
  a.label("st_on")("OR A,#imm", {0x02});
  a.label("st_out")("MOV !abs,A", {kStatus})("MOV dp,A", {kPort3})("RET");
}

// A 16-bit shift register stepped every tick, its low byte noise for the effects.
void random(SmpCode& a) {
  a.label("random")("ASL dp", {kRandom})("ROL dp", {kRandom + 1})("BCC rel", {"rn_step"})("MOV A,dp", {kRandom});
  a("EOR A,#imm", {0x2D})("MOV dp,A", {kRandom});
  a.label("rn_step")("CLRC")("ADC dp,#imm", {kRandom + 1, 0x3B})("RET");
}

// Each voice's envelope into the level list, its peak kept.
void levels(SmpCode& a) {
  a.label("levels")("MOV X,#imm", {7});
  a.label("lv_next")("MOV A,X")("XCN A")("OR A,#imm", {8})("MOV dp,A", {kDspAddr})("MOV A,dp", {kDspData});
  a("MOV !abs+X,A", {kLevels})("CMP A,!abs+X", {kPeaks})("BCC rel", {"lv_keep"})("MOV !abs+X,A", {kPeaks});
  a.label("lv_keep")("DEC X")("BPL rel", {"lv_next"})("RET");
}

// The peaks fall by one a tick; their sum, to $7F at most, is the meter.
void levels_decay(SmpCode& a) {
  a.label("levels_decay")("MOV dp,#imm", {kWork, kPeaks & 0xFF})("MOV dp,#imm", {kWork + 1, kPeaks >> 8})("MOV Y,#imm", {7});
  a.label("ld_next")("MOV A,[dp]+Y", {kWork})("BEQ rel", {"ld_skip"})("DEC A")("MOV [dp]+Y,A", {kWork});
  a.label("ld_skip")("DEC Y")("BPL rel", {"ld_next"})("MOV A,#imm", {0})("MOV Y,#imm", {7});
  a.label("ld_sum")("CLRC")("ADC A,[dp]+Y", {kWork})("BMI rel", {"ld_full"})("DEC Y")("BPL rel", {"ld_sum"});
  a("BRA rel", {"ld_out"});
  a.label("ld_full")("MOV A,#imm", {0x7F});
  a.label("ld_out")("MOV !abs,A", {kMeter})("RET");
}

// Data ---------------------------------------------------------------------------------------

void words_of(SmpCode& a, const char* label, const char* const* names, int n) {
  std::vector<SmpArg> words;
  for (int i = 0; i < n; ++i) words.emplace_back(names[i]);
  a.label(label).words(words);
}

void pitches(SmpCode& a) {
  // Octave 7 of a sample at 32 kHz, C to B.
  std::vector<SmpArg> w;
  for (int v : {0x2000, 0x21E7, 0x23EB, 0x260E, 0x2851, 0x2AB7, 0x2D41, 0x2FF2, 0x32CC, 0x35D1, 0x3904, 0x3C68}) w.emplace_back(v);
  a.label("pitches").words(w);
}

void sines(SmpCode& a) {
  // Two rows of a quarter sine, sixteen steps each, of growing depth.
  std::vector<uint8_t> b;
  constexpr uint8_t kQuarter[16] = {0, 25, 50, 74, 98, 120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254};
  for (int row = 1; row <= 2; ++row)
    for (uint8_t q : kQuarter) b.push_back(uint8_t(q * row / 8));
  a.label("sines").bytes(b);
}

void instruments(SmpCode& a) {
  std::vector<uint8_t> b;
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(0x8F - i), uint8_t(0xE0 + 2 * i), uint8_t(0x7F - i)});
  a.label("instruments").bytes(b);
}

void voice_bits(SmpCode& a) { a.label("voice_bits").bytes({0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}); }

void dsp_table(SmpCode& a) {
  a.label("dsp_table").bytes({0x6C, 0x20, 0x5C, 0x00, 0x0C, 0x60, 0x1C, 0x60, 0x2C, 0x00, 0x3C, 0x00, 0x0D, 0x00,
                              0x2D, 0x00, 0x3D, 0x00, 0x4D, 0x00, 0x5D, kDirectory >> 8, 0x6D, kEchoBuffer >> 8,
                              0x7D, 0x00, 0x80});
}

// One looping BRR block of a square wave.
void sample(SmpCode& a) { a.label("sample").bytes({0xB3, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99}); }

std::string track_label(int i) { return "track_" + std::to_string(i); }

// The words of tracks first .. first + count - 1.
void track_list(SmpCode& a, const char* label, int first, int count) {
  std::vector<std::string> names;
  for (int i = first; i < first + count; ++i) names.push_back(track_label(i));
  std::vector<SmpArg> w;
  for (const std::string& n : names) w.emplace_back(n.c_str());
  a.label(label).words(w);
}

// Track i of `length` bytes: instrument, volume, pan and one of the other events, notes in a
// loop when room allows, and the end (effects) or a jump back to the start (songs).
int track(SmpCode& a, int i, int length, std::string* error) {
  const std::string name = track_label(i);
  const uint16_t start = a.here();
  const bool effect = i >= kSongs * 8;
  std::vector<uint8_t> b = {0x81, uint8_t(i & 7), 0x82, uint8_t(0x50 + (i & 0x1F)), 0x83, uint8_t(0x20 + 6 * (i & 0x0F))};
  switch (i % 6) {
    case 0: b.insert(b.end(), {0x85, uint8_t(1 + (i & 3))}); break;
    case 1: b.insert(b.end(), {0x89, 0x7F}); break;
    case 2: b.insert(b.end(), {0x8A, uint8_t((i / 6) % kExtras), 0x20}); break;
    case 3: b.insert(b.end(), {0x8B, uint8_t(i & 1)}); break;
    case 4: b.insert(b.end(), {0x84, 0x28}); break;
    default: break;
  }
  const int tail = effect ? 1 : 3;
  int body = length - int(b.size()) - tail;
  if (body < 1) {  // a note or rest at least, so that a song's track never loops without a wait
    *error = "track " + std::to_string(i) + " has no room in " + std::to_string(length) + " bytes";
    return 0;
  }
  const bool loop = body >= 5;
  if (loop) {
    b.insert(b.end(), {0x86, 2});
    body -= 3;
  }
  for (int n = 0; body > 0; ++n) {
    if (body == 1) {
      b.push_back(0x63);  // a rest of four steps
      body -= 1;
    } else {
      b.push_back(uint8_t((24 + 7 * i + 5 * n) % 60 + 12));
      b.push_back(uint8_t(6 + 6 * (n & 1)));
      body -= 2;
    }
  }
  if (loop) b.push_back(0x87);
  a.label(name).bytes(b);
  if (effect)
    a.bytes({0x80});
  else
    a.bytes({0x88}).words({int(start)});
  return 1;
}

std::unique_ptr<SmpProofTable> derive(const std::vector<uint8_t>& aram, const std::vector<uint16_t>& entries) {
  auto t = std::make_unique<SmpProofTable>();
  smp_proof_derive(*t, aram.data(), entries.data(), entries.size());
  return t;
}

// The code pieces in their order, a data block after each but the last: the dispatch tables
// where the code after them starts with a word outside the driver, then the other tables and
// one track per block.
std::vector<Piece> code_pieces(const Setup& s) {
  return {reset,       [](SmpCode& c) { dsp_init(c); ram_init(c); }, [s](SmpCode& c) { voice_setup(c, s); }, timer_start, main_loop, read_command,
          tempo_tick,  voice_tick,  read_events, event_call, note_on, voice_out, instrument_out, vibrato, fade_tick,
          master_out,  echo_out,    keys_flush,  status,     random,  levels,    levels_decay,   cmd_query, cmd_play,
          cmd_stop,    cmd_volume,  cmd_echo,    cmd_tempo,  cmd_mute, cmd_effect, ev_end,
          [](SmpCode& c) { ev_byte(c, "ev_volume", kVolume); }, ev_instrument, ev_pan, ev_tempo, ev_vibrato, ev_loop,
          ev_loop_end, ev_jump, ev_transpose, ev_extra, ev_echo_voice,
          [](SmpCode& c) { ext_byte(c, "ext_feedback", kEchoFeedback); },
          [](SmpCode& c) { ext_byte(c, "ext_echo_volume", kEchoVolume); }, ext_detune, cmd_fade};
}

std::vector<Piece> tables() {
  return {pitches,
          [](SmpCode& c) { words_of(c, "commands", kCommandNames, kCommands); },
          [](SmpCode& c) { words_of(c, "events", kEventNames, kEvents); },
          [](SmpCode& c) { words_of(c, "extras", kExtraNames, kExtras); },
          sines, instruments, voice_bits, dsp_table,
          [](SmpCode& c) { track_list(c, "songs", 0, kSongs * 8); },
          [](SmpCode& c) { track_list(c, "effects", kSongs * 8, kEffects); }, sample};
}

constexpr int kTracks = kSongs * 8 + kEffects;

// Assembles the driver with the set-up `s` and the tracks of `lengths`.
int assemble(const Setup& s, const std::vector<int>& lengths, SmpCode* a, std::vector<uint8_t>* aram,
             std::string* error) {
  const std::vector<Piece> code = code_pieces(s);
  std::vector<Piece> data = tables();
  if (code.size() != data.size() + kTracks + 1) {
    *error = "the layout has " + std::to_string(code.size()) + " code pieces for " +
             std::to_string(data.size() + kTracks) + " data blocks";
    return 0;
  }
  int ok = 1;
  for (int i = 0; i < kTracks; ++i)
    data.push_back([i, &lengths, &ok, error](SmpCode& c) { ok = ok && track(c, i, lengths[size_t(i)], error); });
  for (size_t i = 0; i < code.size(); ++i) {
    code[i](*a);
    if (i < data.size()) data[i](*a);
  }
  return ok && a->finish(aram, error);
}

// The boot program's reset entry, the driver's and every handler's.
std::vector<uint16_t> entries_of(const SmpCode& a) {
  std::vector<uint16_t> e = {kBootProgram, 0x0800};
  for (const char* n : kCommandNames) e.push_back(uint16_t(a.address_of(n)));
  for (const char* n : kEventNames) e.push_back(uint16_t(a.address_of(n)));
  for (const char* n : kExtraNames) e.push_back(uint16_t(a.address_of(n)));
  return e;
}

// The set-up that adds `starts` instruction starts in `bytes` bytes, when there is one.
int setup_for(int starts, int bytes, Setup* s) {
  const int d = bytes - starts;  // 3 for each write of A, 4 for each write of an immediate
  if (starts < 0 || d < 0) return 0;
  const int writes = d / 3;
  s->full = d - 3 * writes;
  s->pairs = writes - s->full;
  s->steps = starts - 2 * writes;
  return s->pairs >= 0 && s->steps >= 0;
}

// What keeps the assembled driver from serving as driver A; empty when nothing does.
std::string refusal(const SmpCode& a, const std::vector<uint8_t>& aram, const SmpProofTable& t) {
  const ProofFigures& want = *smp_driver_figures(kDriverA);
  std::string why = smp_table_refusal(t, kDriverA, want);
  if (!why.empty()) return why;
  // Every assembled instruction is proved, and nothing else in the driver's range.
  uint32_t driver_starts = 0;
  for (uint32_t pc = 0x0800; pc < 0xFFC0; ++pc) driver_starts += t.expected[pc] != 0;
  for (const SmpCode::Placed& p : a.instructions())
    if (t.expected[p.address] != p.opcode) return "the instruction at $" + recomp::hex(p.address, 4) + " is not proved";
  if (driver_starts != a.instructions().size()) return "the table proves starts outside the assembled code";
  if (a.instructions().back().address != 0x1340) return "the code ends at $" + recomp::hex(a.instructions().back().address, 4);
  for (uint32_t pc = 0x0800; pc <= 0x1340; ++pc)
    if (aram[pc] == 0xFF) return "$" + recomp::hex(pc, 4) + " holds $FF, the end of the upload stream";
  // The dispatch tables are the three of the driver, each listing its handlers.
  const std::vector<DispatchTable> found = smp_dispatch_tables(aram.data(), t, kDriverA);
  const struct {
    const char* label;
    const char* const* names;
    int count;
  } want_tables[] = {{"commands", kCommandNames, kCommands}, {"events", kEventNames, kEvents}, {"extras", kExtraNames, kExtras}};
  if (found.size() != 3) return std::to_string(found.size()) + " dispatch tables are read";
  for (const auto& w : want_tables) {
    bool seen = false;
    for (const DispatchTable& d : found) {
      if (d.address != a.address_of(w.label)) continue;
      seen = d.words.size() == size_t(w.count);
      for (int i = 0; seen && i < w.count; ++i) seen = d.words[size_t(i)] == a.address_of(w.names[i]);
    }
    if (!seen) return std::string("the table ") + w.label + " is not read as its handlers";
  }
  return "";
}

}  // namespace

std::vector<uint8_t> upload_stream(const std::vector<uint8_t>& driver) {
  // Blocks of at most 240 bytes from $0800 to $1340, each its length and ARAM address (words)
  // and its bytes, then a length of 0 with the jump address $0800; the decompressor's stream
  // ends with $FF, a byte that the blocks never hold.
  std::vector<uint8_t> out;
  for (uint32_t a = 0x0800; a <= 0x1340;) {
    const uint32_t n = std::min<uint32_t>(240, 0x1341 - a);
    out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(a), uint8_t(a >> 8)});
    for (uint32_t i = 0; i < n; ++i) out.push_back(driver[a + i]);
    a += n;
  }
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x08, 0xFF});
  return out;
}

int sound_driver(SoundDriver* out, std::string* error) {
  constexpr int kTrackLength = 13;
  std::vector<int> lengths(kTracks, kTrackLength);
  // Without the set-up, for the figures it has to add.
  Setup setup;
  SmpCode bare(0x0800);
  std::vector<uint8_t> aram;
  if (!assemble(setup, lengths, &bare, &aram, error)) return 0;
  const ProofFigures& want = *smp_driver_figures(kDriverA);
  const ProofFigures found = smp_table_figures(*derive(aram, entries_of(bare)));
  if (!setup_for(int(want.starts) - int(found.starts), int(want.code_bytes) - int(found.code_bytes), &setup)) {
    *error = "the driver's code alone has " + smp_figures_text(found);
    return 0;
  }
  // The last track fills the room up to the last routine, which ends at $1340; the others
  // take a byte more in turn until no address or length byte is $FF.
  for (int attempt = 0; attempt < 64; ++attempt) {
    SmpCode sized(0x0800);
    if (!assemble(setup, lengths, &sized, &aram, error)) return 0;
    lengths.back() += 0x1340 - sized.instructions().back().address;
    SmpCode a(0x0800);
    if (!assemble(setup, lengths, &a, &aram, error)) return 0;
    const std::vector<uint16_t> entries = entries_of(a);
    const std::string why = refusal(a, aram, *derive(aram, entries));
    if (why.empty()) {
      out->aram = aram;
      out->entries = entries;
      return 1;
    }
    if (why.find("holds $FF") == std::string::npos) {
      *error = "the sound driver cannot serve: " + why;
      return 0;
    }
    lengths[size_t(attempt % (kTracks - 1))] += 1;
  }
  *error = "the sound driver keeps a byte $FF";
  return 0;
}

}  // namespace game_image
