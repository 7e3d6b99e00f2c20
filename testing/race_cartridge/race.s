; The race cartridge: a one-player race frame as the game runs it, for the race benchmarks and
; the tests that hold the runtime's fast paths against its general ones. The power-on code sets
; up a mode-1 race picture, seven HDMA channels (the race screen's HDMAEN of $7F), the car table
; of twenty cars, the work-RAM program, the later NMI (which sends the OAM buffer by DMA on the
; eighth channel) and IRQ, and the sound driver with eight voices and the echo. The race loop
; then waits for the frame flag (skipped in the 60 FPS mode), runs the race code of bank 05 with
; the slot-1 car's motion code and the extra rivals' point 05:E3CB, the computer cars and the
; visible list of bank 00, the work-RAM sort and the object lists of bank 01, whose car routine
; the edition replaces by its overlay sprites: eight cars of eight pieces. Before each frame wait
; it sets up the edge of the wait's fast path that a test asks for (00:8400). The game's hook
; addresses hold the instructions the edition expects there; no other hooked address holds an
; instruction. The manifests beside this file name the code; a change of code here needs the
; same change there.
.p816
.smart off
.include "../frame_cartridge/sound_upload.inc"
.include "../frame_cartridge/noise_upload.inc"

; Pads with zeros up to a fixed address of the game's code (inside an .org block).
.macro at address
  .assert * <= (address), error, "the code runs into the next fixed address"
  .res (address) - *
.endmacro

; ---------------------------------------------------------------------------------------------
; Bank 00: power-on (ROM-wide surface), set-up and race loop (re-entry surface), tables.
.segment "BANK00"
.org $8000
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
  jsl setup             ; never returns

; 00:8100 the set-up, in native mode.
at $8100
setup:
  sep #$20
.a8
  pha
  plb                   ; DB = $00
  lda #$8F
  sta $2100             ; forced blank while the picture is set up
  ldx #$0000
  jsr write_registers

  upload_noise_vram

  ; CGRAM.
  stz $2121
  stz $4300
  lda #$22
  sta $4301
  ldx #palette
  stx $4302
  stz $4304
  ldx #$0200
  stx $4305
  lda #$01
  sta $420B

  ; Work RAM: the race program at 7E:2000, then the race's variables.
  rep #$20
.a16
  lda #$0FFF
  ldx #$8000
  ldy #$2000
  mvn #$09,#$7E
  lda #wram_page0_end - wram_page0 - 1
  ldx #wram_page0
  ldy #$00C0
  mvn #$00,#$00
  lda #wram_cars_end - wram_cars - 1
  ldx #wram_cars
  ldy #$0200
  mvn #$00,#$00
  lda #wram_sprites_end - wram_sprites - 1
  ldx #wram_sprites
  ldy #$1B76
  mvn #$00,#$00
  lda #wram_race_end - wram_race - 1
  ldx #wram_race
  ldy #$1E50
  mvn #$00,#$00
  sep #$20
.a8

  upload_sound_driver   ; one block at $0800 through the boot program, then a jump to it
  lda #$01
  sta $2141             ; eight voices with the echo
  lda #$A5
  sta $2140             ; the driver waits for this

  ; The later NMI and IRQ through the trampolines at $0000 and $0004: JML 00:EC1A, JML 00:EC5B.
  lda #$5C
  sta $00
  sta $04
  lda #$1A
  sta $01
  lda #$5B
  sta $05
  lda #$EC
  sta $02
  sta $06
  stz $03
  stz $07

  ; The HDMA channels, HDMAEN and NMITIMEN.
  ldx #io_registers - registers
  jsr write_registers
  rep #$30
.a16
  jmp race_start

; Writes the (register, value) words of `registers` from offset X to the entry of register 0.
.a8
write_registers:
  ldy registers,x
  beq registers_done
  lda registers+2,x
  sta a:$0000,y
  inx
  inx
  inx
  inx
  bra write_registers
registers_done:
  rts

; 00:8400 the frame wait at the edge that work RAM $1E40 names (0: as the game has it), set up
; before each wait: where the frame flag lies and what the NMI writes there ($C0, $C2), the
; NMITIMEN and HDMAEN that the NMI writes ($C4, $C5), D and what else the frame switches on.
.a16
at $8400
edges:
  lda #$000C
  sta $C0
  lda #$0001
  sta $C2
  lda #$7F81
  sta $C4
  lda $1E40
  and #$00FF
  bne edges_flag_high
  jmp wait
edges_flag_high:
  cmp #1
  bne edges_ram_end
  lda #$0100            ; 1: the NMI sets the flag's high byte alone, with the joypad read off
  sta $C2               ; (so that nothing but time passes in the wait after the NMI)
  sep #$20
.a8
  lda #$80
  sta $C4
  sta $4200
  rep #$20
.a16
  jmp wait
edges_ram_end:
  cmp #2
  bne edges_ports
  lda $1EAE             ; 2: the flag at $1FFE, the last word of work RAM, and at $1FFF, whose
  and #$0001            ; high byte is open bus at $2000, a frame each
  clc
  adc #$1FFE
  sta $C0
  sec
  sbc #$000C
  tcd
  jmp wait
edges_ports:
  cmp #3
  bne edges_irq
  sep #$20              ; 3: the flag is the mode-7 product at $2134: M7A $0101 times M7B,
.a8
  lda #$01              ; which the NMI sets to 1 (and M7C with it)
  sta $211B
  sta $211B
  stz $211C
  rep #$20
.a16
  lda #$211C
  sta $C0
  lda #$0101
  sta $C2
  lda #$2128
  tcd
  jmp wait
edges_irq:
  cmp #4
  bne edges_joypad
  lda #180              ; 4: an IRQ switched on: at line 180, at H 100 of the line, or both
  sta $4209             ; (the IRQ handler switches it off)
  lda #100
  sta $4207
  lda $1EAE
  and #$0003
  tax
  sep #$20
.a8
  lda f:irq_enables,x
  bra edges_switch
.a16
edges_joypad:
  cmp #5
  bne edges_hdma
  lda #230              ; 5: the automatic joypad read switched on with the NMI off; an IRQ at
  sta $4209             ; line 230, after the read, switches the NMI on again (a late NMI), and
                        ; the NMI the read off
  sep #$20
.a8
  lda #$80
  sta $C4
  lda #$21
edges_switch:
  cli
  sta $4200
  rep #$20
.a16
  jmp wait
edges_hdma:
  sep #$20              ; 6: eight HDMA channels
.a8
  lda #$FF
  sta $C5
  rep #$20
.a16
  jmp wait

; NMITIMEN of the edge's IRQ by the race clock: V, H, H and V, V.
irq_enables:
  .byte $A1, $91, $B1, $A1

; 00:8600 the race loop.
.a16
at $8600
race_start:
  lda #$0000
  sta $0C
  jmp wait
at $86C5
wait:
  lda $0C               ; the NMI's frame flag
  beq wait              ; 00:86C7: the frame wait
  stz $0C
  lda #$0000            ; D 0 again (an edge may have moved the flag)
  tcd
  inc $1EAE             ; the race clock
  lda $1E5A             ; the slot-0 car's speed eases toward its top
  cmp #$0280
  bcs wait_top
  adc #$0003
  sta $1E5A
wait_top:
  lda $1EDA             ; and moves it on
  clc
  adc $1E5A
  sta $1EDA
  bra loop_body
at $870D
loop_body:
  sta $E1               ; 00:870D: once per loop in the 60 FPS mode
  jsl $050000 | race_main
  jsr car_lists
  jsl $7E2000           ; the work-RAM sort
  jsl $018000           ; the object lists
  jmp loop_end
at $878A
loop_end:
  stz $1EE0             ; 00:878A
  jmp edges

; 00:9000 tables: PPU and I/O registers, the palette, the race's work-RAM variables.
at $9000
; Register, value: mode 1 with BG3 in front, BG1-BG3 and objects on the main screen, BG3 on the
; sub screen, BG1 masked by window 1, the sub screen added at half strength outside the colour
; window.
registers:
  .word $2105, $09
  .word $2101, $60
  .word $2107, $40
  .word $2108, $48
  .word $2109, $50
  .word $210B, $21
  .word $210C, $03
  .word $210E, $10
  .word $210E, $00
  .word $2110, $2E
  .word $2110, $00
  .word $2112, $09
  .word $2112, $00
  .word $212C, $17
  .word $212D, $04
  .word $2123, $02
  .word $2124, $08
  .word $2125, $20
  .word $2126, 40
  .word $2127, 200
  .word $212E, $01
  .word $212F, $00
  .word $2130, $12
  .word $2131, $43
  .word $0000
; Seven HDMA channels: BG1 and BG2 horizontal scroll (the road's curve), the fixed colour (the
; sky), windows 1 and 2 (the road's edges), BG3 horizontal scroll through an indirect table and
; the backdrop colour; then HDMAEN $7F and the NMI with the automatic joypad read. The NMI
; makes channel 7 the eighth (colour math by line) after its DMA.
io_registers:
  .word $4300, $02, $4301, $0D, $4302, .lobyte(hdma_bg1), $4303, .hibyte(hdma_bg1), $4304, $03
  .word $4310, $02, $4311, $0F, $4312, .lobyte(hdma_bg2), $4313, .hibyte(hdma_bg2), $4314, $03
  .word $4320, $00, $4321, $32, $4322, .lobyte(hdma_sky), $4323, .hibyte(hdma_sky), $4324, $03
  .word $4330, $01, $4331, $26, $4332, .lobyte(hdma_window1), $4333, .hibyte(hdma_window1), $4334, $03
  .word $4340, $01, $4341, $28, $4342, .lobyte(hdma_window2), $4343, .hibyte(hdma_window2), $4344, $03
  .word $4350, $42, $4351, $11, $4352, .lobyte(hdma_bg3), $4353, .hibyte(hdma_bg3), $4354, $03, $4357, $03
  .word $4360, $03, $4361, $21, $4362, .lobyte(hdma_backdrop), $4363, .hibyte(hdma_backdrop), $4364, $03
  .word $420C, $7F
  .word $4200, $81
  .word $0000

seed .set 11
palette:
.repeat 256
  seed .set (seed * 75 + 74) .mod 65537
  .word seed & $7FFF
.endrepeat

; $00C0-$00FF: what the NMI writes (the frame flag's address and value, NMITIMEN, HDMAEN; see
; edges), the OAM buffers of the two views ($00CC, $00D8) and the cars' screen clip ($00F7
; right, $00F9 left).
wram_page0:
  .word $000C, $0001
  .byte $81, $7F
  .res 6
  .word $0500
  .res 10
  .word $0800
  .res $F7 - $DA
  .word 256
  .word .loword(-16)
  .res $100 - $FB
wram_page0_end:

; $0200-$0379: the track length, the slot-0 and slot-1 cars' records (offsets 0 and 18) and the
; car table of twenty cars: car number, lateral position, per-loop step, 24-bit position, lap,
; speed / 2, ramp step, ramp count.
wram_cars:
  .word $C000, $0000, $0000, $0012
  .res 10
.repeat 20, n
  .byte n, $00
  .word (n * 397) & $0FFF
  .word (n >= 4) * (24 + n * 3)
  .byte (n * 37) & $FF, (n * 11) & $FF, 20 - n / 2, $01
  .word $0100 + n * 8
  .word 2 + (n & 3)
  .byte n + 4, $00
  .byte $00, $00
.endrepeat
wram_cars_end:

; $1B76-$1C1F: the sprite variables of the car being drawn, the metasprite groups' tile bases
; ($1B9C) and tile bias ($1C08).
wram_sprites:
  .word $0000
  .res $1B9C - $1B78
  .word $0040, $0060
  .res $1C08 - $1BA0
  .word $0000, $0010
  .res $1C20 - $1C0C
wram_sprites_end:

; $1E50-$1FBF: laps, the two player-physics cars' speeds, fuel, gears and positions, the frames
; per loop ($1E90: 2), the pit zone (none), the player count (0: one player) and car models.
wram_race:
  .res 6
  .word 5
  .res 2
  .word $0180, $0140
  .res 6
  .word $A7FF
  .res $1E74 - $1E66
  .word 2
  .res $1E90 - $1E76
  .word 2
  .res $1EF0 - $1E92
  .word $FFFE
  .res $1F8F - $1EF2
  .byte $02
  .res $1FAC - $1F90
  .word $0001
  .res $1FC0 - $1FAE
wram_race_end:

; 00:97DB (image 0x17DB): the per-model byte pairs of the slot-1 car code.
at $97DB
  .byte $12, $24, $36, $48, $5A, $6C, $7E, $90

; ---------------------------------------------------------------------------------------------
; 00:A000 the sound driver.
.reloc
.segment "DRIVER"
.include "../frame_cartridge/sound_driver.inc"

; ---------------------------------------------------------------------------------------------
; 00:AC00 the computer cars and the visible list (re-entry surface, a region the 60 FPS mode
; charges 2 clocks an instruction).
.segment "BANK00_AC"
.org $AC00
.a16
.i16
car_lists:
  ldx #$0000
  jmp computer_car
at $ACA1
computer_car:
  lda $0218,x           ; 00:ACA1: an extra rival's record goes to 00:ACD6
  clc
  adc $0216,x           ; 00:ACA5: the per-loop step
  sta $0218,x
  sep #$20
.a8
  lda $021A,x
  adc #$00
  sta $021A,x
  rep #$20
.a16
  lda $0220,x           ; the speed ramp
  beq computer_next
  dec $0220,x
  lda $021C,x
  clc
  adc $021E,x
  sta $021C,x
  bra computer_next
at $ACD6
computer_next:
  txa
  clc
  adc #18
  tax
  cpx #360
  bne computer_car
  ; The visible cars: records 2-9.
  ldy #$0000
  ldx #36
  jmp visible
at $AD25
visible:
  txa                   ; 00:AD25: visible list 0 [Y / 4] takes the car of the record at X
  sta $1A40,y
  lda $0218,x
  sta $1A42,y
  txa
  clc
  adc #18
  tax
  iny
  iny
  iny
  iny
  cpy #32
  bne visible
  rts

; ---------------------------------------------------------------------------------------------
; 00:EC1A the later NMI and 00:EC5B the IRQ (later-interrupt surface). The NMI: brightness,
; the OAM buffer by DMA on channel 7, then channel 7 an HDMA channel again, HDMAEN, NMITIMEN and
; the frame flag as page 0 holds them. The IRQ: NMITIMEN back to the NMI and the joypad read.
.reloc
.segment "BANK00_EC"
.org $EC1A
nmi:
  rep #$30
.a16
.i16
  pha
  phx
  phy
  phb
  phd
  lda #$0000
  tcd
  phk
  plb                   ; DB = $00
  sep #$20
.a8
  lda #$0F
  sta $2100
  lda $4210
  stz $2102
  stz $2103
  stz $4370
  lda #$04
  sta $4371
  stz $4374
  rep #$20
.a16
  lda #$0500
  sta $4372
  lda #$0220
  sta $4375
  sep #$20
.a8
  lda #$80
  sta $420B
  jmp nmi_end
at $EC5B
irq:
  rep #$30
.a16
  pha
  sep #$20
.a8
  lda $4211
  lda #$81
  sta $4200
  rep #$20
.a16
  pla
  rti
nmi_end:
.a8
  lda #$31
  sta $4371
  lda #^hdma_math
  sta $4374
  rep #$20
.a16
  lda #.loword(hdma_math)
  sta $4372
  sep #$20
.a8
  lda $C5
  sta $420C
  lda $C4
  sta $4200
  rep #$30
.a16
  ldx $C0
  lda $C2
  sta a:$0000,x
  pld
  plb
  ply
  plx
  pla
  rti

; ---------------------------------------------------------------------------------------------
; 00:FFE4 the native vectors: NMI and IRQ through the trampolines at $0000 and $0004.
.reloc
.segment "VECTORS"
  .word $0000, $0000, $0000, $0000, $0000, $0004

; ---------------------------------------------------------------------------------------------
; Bank 01: the object lists (re-entry surface, charged 2 clocks an instruction in the 60 FPS
; mode) and the metasprite tables.
.segment "BANK01"
.org $8000
.a16
.i16
objects:
  ldx #$0000            ; 01:8000: the slot of the buffer at $00CC starts here
  lda #$E000
clear_low:
  sta $0500,x           ; x 0, y $E0: below the picture
  stz $0502,x
  inx
  inx
  inx
  inx
  cpx #$0200
  bne clear_low
  ldx #$001E
clear_high:
  stz $0700,x
  dex
  dex
  bpl clear_high
  ; The player-physics cars as the game draws them: four 16x16 objects each.
  ldx #$0000
player_cars:
  lda f:$010000 | player_objects,x
  sta $0500,x
  inx
  inx
  cpx #32
  bne player_cars
  ldx #$0000
  jmp sorted_slot
at $8202
sorted_slot:
  txa                   ; 01:8202: the car being drawn is sorted list 0 [X / 8]
  lsr a
  lsr a
  ora #$0200
  sta $1B86             ; its sprite frame
  txa
  asl a
  asl a                 ; (the carry is clear: X is below $4000)
  adc #8
  sta $1B88             ; x
  txa
  lsr a
  adc #8
  sta $1B8A             ; y
  txa
  asl a
  sta $1B92             ; depth
  phx
  jsr car_routine
  plx
  txa
  clc
  adc #8
  tax
  cpx #64
  bne sorted_slot
  rtl

player_objects:
  .byte 96, 160, $00, $30, 112, 160, $02, $30, 96, 176, $20, $30, 112, 176, $22, $30
  .byte 144, 150, $04, $32, 160, 150, $06, $32, 144, 166, $24, $32, 160, 166, $26, $32

at $8A87
car_routine:
  lda $1B88             ; 01:8A87: the game's first car routine of view 0
  jmp car_routine_end
at $8C5A
car_routine_end:
  rts

; 01:AE15 (image 0xAE15): one metasprite pointer per frame; every frame draws the metasprite at
; 01:B245: tile-bias index 0, one group (tile base 0), eight 16x16 pieces and no 8x8 piece.
at $AE15
.repeat $218
  .word $0000
.endrepeat
  .word $0000, $0001
  .word $0000
  .word 8
  .word 0, 0, $3000, 16, 0, $3002, 0, 16, $3020, 16, 16, $3022
  .word 0, 32, $7040, 16, 32, $7042, 0, 48, $2860, 16, 48, $2862
  .word 0

; ---------------------------------------------------------------------------------------------
; 02:8000 16 KB of noise: tiles and maps.
.reloc
.segment "NOISE"
noise:
.repeat 16384
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $FF
.endrepeat

; ---------------------------------------------------------------------------------------------
; 03:8000 the HDMA tables.
.segment "TABLES"
hdma_bg1:
  .byte $80 | 112
.repeat 112, n
  .word (n * n / 64) & $FF
.endrepeat
  .byte $80 | 112
.repeat 112, n
  .word (196 - n * 2) & $FF
.endrepeat
  .byte $00
hdma_bg2:
  .byte $80 | 112
.repeat 112, n
  .word (n * 5 / 2) & $FF
.endrepeat
  .byte $80 | 112
.repeat 112, n
  .word (280 - n) & $FF
.endrepeat
  .byte $00
hdma_sky:
.repeat 28, n
  .byte 8, $20 | (n & 31)
.endrepeat
  .byte $00
hdma_window1:
.repeat 14, n
  .byte 16, 120 - 8 * (n / 2), 136 + 8 * (n / 2)
.endrepeat
  .byte $00
hdma_window2:
.repeat 8, n
  .byte 28, 8 * n, 255 - 6 * n
.endrepeat
  .byte $00
hdma_bg3:
.repeat 7, n
  .byte 32
  .word .loword(hdma_bg3_values) + 2 * n
.endrepeat
  .byte $00
hdma_bg3_values:
  .word 0, 3, 7, 12, 18, 25, 33
hdma_backdrop:
.repeat 14, n
  .byte 16, 0, 0
  .word ((n * 2) << 10) | (n << 5) | 8
.endrepeat
  .byte $00
hdma_math:              ; channel 7: add or subtract, half or whole, by band
  .byte 32, $43, 32, $C3, 32, $03, 32, $83, 32, $53, 32, $E3, 32, $43
  .byte $00

; ---------------------------------------------------------------------------------------------
; 04:8000 (image 0x20000): the sprite tiles of the four car models, 3,936 bytes each.
.segment "TILES"
.repeat 4 * 3936
  seed .set (seed * 75 + 74) .mod 65537
  .byte seed & $FF
.endrepeat

; ---------------------------------------------------------------------------------------------
; Bank 05: the race code (re-entry surface).
.segment "BANK05"
.org $D000
.a16
.i16
at $D2E0
race_main:
  jmp physics           ; long-called from 00:870F
at $D340
; Each car's speed and lateral drift.
physics:
  ldx #$0000
physics_loop:
  lda $021C,x
  clc
  adc #$0004
  cmp #$0300
  bcc physics_store
  lda #$0300
physics_store:
  sta $021C,x
  lda $0214,x
  clc
  adc $021E,x
  and #$1FFF
  sta $0214,x
  txa
  clc
  adc #18
  tax
  cpx #360
  bne physics_loop
  jmp track

; The lane bounds of 128 track segments in work RAM ($7002).
at $D400
track:
  ldx #$0000
track_loop:
  lda f:$7E7002,x
  clc
  adc f:$7E7102,x
  ror a
  eor #$0101
  sta f:$7E7002,x
  inx
  inx
  cpx #256
  bne track_loop
  jmp lanes

; Each car against the lane bounds of its segment.
at $D800
lanes:
  ldx #$0000
lanes_loop:
  lda $0218,x
  lsr a
  lsr a
  lsr a
  lsr a
  and #$00FE
  phx
  tax
  lda f:$7E7002,x
  plx
  cmp $0214,x
  bcc lanes_next
  sta $0214,x
lanes_next:
  txa
  clc
  adc #18
  tax
  cpx #360
  bne lanes_loop
  jmp slot1_car

at $E3B0
slot1_car:
  jmp slot1_motion      ; the game's own slot-1 car
at $E3B9
slot1_done:
  lda $1E5C             ; 05:E3B9: where a rival's run on its copy ends
  clc
  adc $1E5A
  ror a
  sta $1EE4
  bra rivals_point
at $E3CB
rivals_point:
  lda $1EAE             ; 05:E3CB: the extra rivals' set-up, then their loop
  and #$0007
  sta $1EE6
  jmp contacts

; Each car against the slot-0 car: a close car is slowed.
at $E400
contacts:
  ldx #$0000
contacts_loop:
  lda $0218,x
  sec
  sbc $1EDA
  bpl contacts_near
  eor #$FFFF
  inc a
contacts_near:
  cmp #$0100
  bcs contacts_next
  lda $021C,x
  lsr a
  sta $021C,x
contacts_next:
  txa
  clc
  adc #18
  tax
  cpx #360
  bne contacts_loop
  jmp checkpoints

; The slot-1 car's motion code: run for the game's own slot-1 car and, on copies of the
; machine, for each extra rival.
at $ED92
slot1_motion:
  lda #$0010            ; 05:ED92: the top speed's step
  sta $1EE2
  lda $1E74
  asl a
  tax
  lda f:$050000 | gear_tops,x
  sec
  sbc $1E5C
  bmi slot1_brake
  lsr a
  lsr a
  lsr a
  lsr a
  clc
  adc $1E5C
  sta $1E5C
  bra slot1_engine
slot1_brake:
  lda $1E5C
  dec a
  sta $1E5C
slot1_engine:
  jmp slot1_output
at $EE10
slot1_output:
  ldy #40               ; the engine output smoothed over forty steps
slot1_output_loop:
  lda $1E60
  asl a
  clc
  adc $1E5C
  lsr a
  lsr a
  sta $1E60
  dey
  bne slot1_output_loop
  lda $1ED9             ; the position moves by the speed
  clc
  adc $1E5C
  sta $1ED9
  sep #$20
.a8
  lda $1EDB
  adc #$00
  sta $1EDB
  rep #$20
.a16
  lda $1E64             ; fuel
  sec
  sbc #$0001
  sta $1E64
  lda $1E80             ; lateral velocity decays into the lateral position
  cmp #$8000
  ror a
  sta $1E80
  clc
  adc $1E8C
  sta $1E8C
  lda $1E5C             ; the gear follows the speed
  xba
  and #$0003
  sta $1E74
  jmp slot1_done

gear_tops:
  .word $0180, $0200, $0260, $02C0

; Each car's distance against eight checkpoints: the ones it has passed are counted.
at $F400
checkpoints:
  ldy #$0000
checkpoints_car:
  ldx #$0000
  stz $1EEA
checkpoints_loop:
  lda $0219,y
  cmp f:$050000 | checkpoint_table,x
  bcc checkpoints_next
  inc $1EEA
checkpoints_next:
  inx
  inx
  cpx #16
  bne checkpoints_loop
  tya
  clc
  adc #18
  tay
  cpy #360
  bne checkpoints_car
  rtl

checkpoint_table:
  .word $0100, $0300, $0500, $0700, $0900, $0B00, $0D00, $0F00

; ---------------------------------------------------------------------------------------------
; 08:92DA (image 0x412DA): the four car models' sprite palettes, then the computer cars' palette
; (image 0x4135A).
.reloc
.segment "PALETTES"
.repeat 5 * 16
  seed .set (seed * 75 + 74) .mod 65537
  .word seed & $7FFF
.endrepeat

; ---------------------------------------------------------------------------------------------
; 09:8000 the work-RAM program, copied to 7E:2000 (executable-WRAM surface): the visible cars
; sorted by distance, then the sorted slots.
.segment "WRAM_CODE"
.org $2000
.a16
.i16
sort:
  ldx #$0000            ; 7E:2000, long-called from the race loop with DB $00
  ldy #$0000
sort_init:
  tya
  sta $1A60,x           ; the order: indexes 4k of the visible list
  iny
  iny
  iny
  iny
  inx
  inx
  cpx #16
  bne sort_init
  ldx #$0002
sort_outer:
  txy
sort_inner:
  cpy #$0000
  beq sort_next
  lda $1A5E,y
  sta $1A70
  phx
  tax
  lda $1A42,x
  sta $1A72
  lda $1A60,y
  tax
  lda $1A42,x
  plx
  cmp $1A72
  bcc sort_next
  lda $1A60,y
  sta $1A74
  lda $1A70
  sta $1A60,y
  lda $1A74
  sta $1A5E,y
  dey
  dey
  bra sort_inner
sort_next:
  inx
  inx
  cpx #16
  bne sort_outer
  ldx #$0000
sort_mark:
  phx
  txa
  lsr a
  lsr a
  tax
  lda $1A60,x
  tay
  plx
  jsr mark
  txa
  clc
  adc #8
  tax
  cpx #64
  bne sort_mark
  rtl
at $2DA0
mark:
  tya                   ; 7E:2DA0: sorted list 0 [X / 8] takes visible list 0 [Y / 4]
  sta $1A80,x
  rts
at $3000
