; The frame cartridge: a busy game frame for the whole-frame benchmark and for the tests that
; hold the runtime's fast paths against its general ones. The power-on code sets up a mode-1
; picture (three backgrounds and objects, windows, colour math), two HDMA channels, the
; first-epoch NMI and a sound driver; the main loop then runs loads, stores, arithmetic,
; branches and calls until the frame ends. The manifests beside this file name the runs; a
; change of code here needs the same change there.
;
; WRAM $0040, set before the first frame: 0 leaves the sound driver idle (no voice keyed),
; any other value keys eight voices with the echo on.
.p816
.smart off
.include "sound_upload.inc"
.include "noise_upload.inc"

; ---------------------------------------------------------------------------------------------
; 00:8000 power-on (ROM-wide surface).
.segment "POWER_ON"
.a8
.i8
power_on:
  sei
  clc
  xce
  rep #$30
.a16
.i16
  lda #$1FF0
  tcs
  lda #$0000
  tcd
  sep #$20
.a8
  pha
  plb                   ; DB = $00
  lda #$8F
  sta $2100             ; forced blank while the picture is set up
  ldx #$0000
ppu_loop:
  ldy ppu_table,x       ; register
  lda ppu_table+2,x     ; value
  sta a:$0000,y
  inx
  inx
  inx
  inx
  cpx #ppu_table_end - ppu_table
  bne ppu_loop

  upload_noise_vram

  ; CGRAM and OAM.
  stz $2121
  stz $4300
  lda #$22
  sta $4301
  ldx #.loword(palette)
  stx $4302
  lda #^palette
  sta $4304
  ldx #$0200
  stx $4305
  lda #$01
  sta $420B
  ldx #$0000
  stx $2102
  lda #$04
  sta $4301
  ldx #.loword(objects)
  stx $4302
  ldx #objects_end - objects
  stx $4305
  lda #$01
  sta $420B

  ; WRAM: the palette the NMI copies, and the main loop's tables.
  rep #$20
.a16
  lda #$01FF
  ldx #.loword(palette)
  ldy #$046C
  mvn #^palette,#$00
  lda #$13FF
  ldx #.loword(noise)
  ldy #$0800
  mvn #^noise,#$00
  sep #$20
.a8
  lda #$00
  pha
  plb                   ; MVN left DB at the destination bank; back to $00

  upload_sound_driver   ; one block at $0800 through the boot program, then a jump to it
  lda $40
  sta $2141             ; the sound mode
  lda #$A5
  sta $2140             ; the driver waits for this

  ; NMI: full brightness from the handler, the trampoline JML 0F:8000.
  lda #$0F
  sta $42
  lda #$5C
  sta $00
  stz $01
  lda #$80
  sta $02
  lda #$0F
  sta $03

  ; HDMA: channel 2 scrolls BG2 line by line, channel 3 moves the window.
  lda #$02
  sta $4320
  lda #$0F
  sta $4321
  ldx #.loword(hdma_scroll)
  stx $4322
  lda #^hdma_scroll
  sta $4324
  lda #$01
  sta $4330
  lda #$26
  sta $4331
  ldx #.loword(hdma_window)
  stx $4332
  lda #^hdma_window
  sta $4334
  lda #$0C
  sta $420C
  lda #$81
  sta $4200             ; NMI and the automatic joypad read
  jsl main              ; never returns
power_on_end:

; ---------------------------------------------------------------------------------------------
; 00:9000 picture and HDMA tables.
.segment "TABLES"
; Register, value: mode 1 with BG3 in front, BG1-BG3 and objects on the main screen, BG3 on
; the sub screen, BG1 masked by window 1, the sub screen added at half strength outside the
; colour window.
ppu_table:
  .word $2105, $09
  .word $2101, $60
  .word $2107, $40
  .word $2108, $48
  .word $2109, $50
  .word $210B, $21
  .word $210C, $03
  .word $210D, $05
  .word $210D, $00
  .word $210E, $03
  .word $210E, $00
  .word $2110, $0E
  .word $2110, $00
  .word $2111, $4F
  .word $2111, $00
  .word $2112, $19
  .word $2112, $00
  .word $212C, $17
  .word $212D, $04
  .word $2123, $02
  .word $2125, $20
  .word $2126, 40
  .word $2127, 200
  .word $212E, $01
  .word $2130, $12
  .word $2131, $43
ppu_table_end:

seed .set 7
palette:
.repeat 256
  seed .set (seed * 75 + 74) .mod 65537
  .word seed & $7FFF
.endrepeat

; 64 objects spread over the picture, 64 below it; the high table mixes sizes.
objects:
.repeat 128, n
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $FF
  .if n < 64
    .byte (seed >> 8) .mod 224
  .else
    .byte $E0
  .endif
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $FF, (seed >> 8) & $FF
.endrepeat
.repeat 32
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $AA
.endrepeat
objects_end:

; BG2 horizontal scroll for every visible line, in two repeat entries.
hdma_scroll:
  .byte $80 | 127
.repeat 127, n
  .word (n * 3) & $FF
.endrepeat
  .byte $80 | 97
.repeat 97, n
  .word ((n + 127) * 3) & $FF
.endrepeat
  .byte $00

; Window 1 edges, eight bands of 28 lines.
hdma_window:
.repeat 8, n
  .byte 28, 16 + 8 * n, 240 - 12 * n
.endrepeat
  .byte $00

; ---------------------------------------------------------------------------------------------
; 00:A000 the sound driver.
.segment "DRIVER"
.include "sound_driver.inc"

; ---------------------------------------------------------------------------------------------
; 00:FFE4 the native vectors: NMI and IRQ through the trampolines at $0000 and $0004.
.segment "VECTORS"
  .word $0000, $0000, $0000, $0000, $0000, $0004

; ---------------------------------------------------------------------------------------------
; 01:8000 the main loop (re-entry surface).
.segment "MAIN"
.a8
.i16
main:
  rep #$30              ; entered from the power-on code with an 8-bit accumulator
.a16
  lda #$0000
  tcd
main_frame:
  ldx #$0000
main_row:
  lda $0800,x
  clc
  adc $0A00,x
  sta $0800,x
  and #$0FFE
  tay
  lda $0C00,y
  eor $0800,x
  sta $0A00,x
  jsr main_mix
  inx
  inx
  cpx #$0200
  bne main_row
  jsl far_work
  sep #$20
.a8
  lda $08               ; the NMI's count
  sta $2140             ; as the sound command
  lda #$4C
  sta $90               ; asks the NMI for its palette copy
  stz $91
  lda $0800
  sta $210D             ; BG1 horizontal scroll, low then high
  lda $0801
  sta $210D
  rep #$20
.a16
  bra main_frame
main_mix:
  lda $0800,x
  lsr a
  bcc main_mix_even
  inc $1400,x
  rts
main_mix_even:
  asl $1600,x
  rts
main_end:

; ---------------------------------------------------------------------------------------------
; 02:8000 16 KB of noise: tiles, maps and the main loop's tables.
.segment "NOISE"
noise:
.repeat 16384
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $FF
.endrepeat

; ---------------------------------------------------------------------------------------------
; 07:8000 a long call with 8-bit arithmetic (re-entry surface).
.segment "FAR"
.a16
.i16
far_work:
  sep #$20
.a8
  ldx #$0000
far_loop:
  lda $1000,x
  asl a
  ora #$01
  adc $1040,x
  sta $1000,x
  inx
  cpx #$0040
  bne far_loop
  rep #$20
.a16
  rtl
far_end:
