; The synthetic test cartridge: every instruction kind that the translator covers, in every
; width and addressing form, placed in pages of the real surfaces. The manifests beside this
; file name the runs; a change of code here needs the same change there.
.p816
.smart off

; ---------------------------------------------------------------------------------------------
; 00:8000 power-on in emulation mode, then every context in turn (ROM-wide surface).
.segment "POWER_ON"
.a8
.i8
power_on:
  cld
  sei
  lda #$00
  sta $4200
  lda $12
  lda ($EB),y           ; pointer page rule when D's low byte is zero
  sta ($EB),y
  lda $12,x
  sta $1234,y
  adc #$01
  sbc #$01
  pha
  pla
  phx
  plx
  phy
  ply
  tcs                   ; S = $0100 | A.lo
  rep #$30              ; stays 8-bit in emulation mode
  sep #$00
  jsr e_sub
e_sub:
  rts
  clc
  xce                   ; native, M and X still set
m1x1_entry:
  rep #$20              ; M0X1
.a16
m0x1_entry:
  lda #$1234
  ldx #$12
  ldy #$34
  tax
  tay
  txa
  tya
  txy
  tyx
  inx
  dex
  iny
  dey
  cpx #$12
  cpy $12
  stx $12
  sty a:$1234
  phx
  plx
  ldx $1234,y
  ldy $12,x
  lda $1234,x
  sta $12,x
  sep #$10              ; still 8-bit index
  rep #$10              ; M0X0
.i16
m0x0_entry:
  sec
  xce                   ; back to emulation mode from native
e_again:
.a8
.i8
  lda #$01
  xce                   ; native again (carry was cleared by nothing: C held the old E)
power_on_end:
  rts

; ---------------------------------------------------------------------------------------------
; 00:8800 16-bit accumulator and index registers (re-entry surface).
.segment "DATA16"
.a16
.i16
data16:
  lda #$1234
  lda $12
  lda $12,x
  lda a:$1234
  lda $1234,x
  lda $1234,y
  lda f:$7E1234
  lda f:$7E1234,x
  lda $03,s
  lda ($12),y
  lda [$12],y
  ldx #$1234
  ldx $12
  ldx a:$1234
  ldx $1234,y
  ldy #$1234
  ldy $12
  ldy $12,x
  ldy a:$1234
  ldy $1234,x
  sta $12
  sta $12,x
  sta a:$1234
  sta $1234,x
  sta $1234,y
  sta f:$7E1234
  sta f:$7E1234,x
  sta $03,s
  sta ($12),y
  sta [$12],y
  stx $12
  stx a:$1234
  sty $12
  sty $12,x
  sty a:$1234
  stz $12
  stz $12,x
  stz a:$1234
  stz $1234,x
  adc #$7FFF
  adc $12
  adc $1234,y
  adc f:$7E1234,x
  sbc #$0001
  sbc $03,s
  sbc a:$1234
  sbc [$12],y
  and #$00FF
  and $12,x
  and ($12),y
  ora #$8000
  ora f:$7E1234
  ora $1234,x
  eor #$FFFF
  eor $12
  eor a:$1234
  cmp #$8000
  cmp $12
  cmp $1234,y
  cmp $03,s
  cpx #$1234
  cpx $12
  cpx a:$1234
  cpy #$1234
  cpy $12
  cpy a:$1234
  bit #$4000
  bit $12
  bit $12,x
  bit a:$1234
  bit $1234,x
  inc $12
  inc $12,x
  inc a:$1234
  inc $1234,x
  dec $12
  dec $12,x
  dec a:$1234
  dec $1234,x
  asl $12
  asl $12,x
  asl a:$1234
  asl $1234,x
  lsr $12
  lsr $12,x
  lsr a:$1234
  lsr $1234,x
  rol $12
  rol $12,x
  rol a:$1234
  rol $1234,x
  ror $12
  ror $12,x
  ror a:$1234
  ror $1234,x
  tsb $12
  tsb a:$1234
  trb $12
  trb a:$1234
  inc a
  dec a
  asl a
  lsr a
  rol a
  ror a
  inx
  iny
  dex
  dey
  tax
  tay
  txa
  tya
  txy
  tyx
  tcd
  tcs
  xba
  pha
  phx
  phy
  phb
  phk
  phd
  pla
  plx
  ply
  plb
  pld
  clc
  sec
  cli
  sei
  cld
  nop
  wdm $00
  rep #$20              ; no change under M0X0
  mvn #$7E,#$00
data16_end:
  rti

; ---------------------------------------------------------------------------------------------
; 00:9000 8-bit accumulator, 16-bit index registers.
.segment "DATA8"
.a8
.i16
data8:
  lda #$12
  lda $12
  lda $12,x
  lda a:$1234
  lda $1234,x
  lda $1234,y
  lda f:$7E1234
  lda f:$7E1234,x
  lda $03,s
  lda ($12),y
  lda [$12],y
  ldx #$1234
  ldy #$1234
  sta $12
  sta $12,x
  sta a:$1234
  sta $1234,x
  sta $1234,y
  sta f:$7E1234
  sta f:$7E1234,x
  sta $03,s
  sta ($12),y
  sta [$12],y
  stz $12
  stz $12,x
  stz a:$1234
  stz $1234,x
  stx a:$1234
  adc #$7F
  adc $12
  adc f:$7E1234,x
  sbc #$01
  sbc $1234,x
  and #$0F
  and $1234,y
  ora #$80
  ora $12,x
  eor #$FF
  eor $03,s
  cmp #$80
  cmp a:$1234
  cmp ($12),y
  bit #$40
  bit $12
  bit $1234,x
  inc $12
  dec a:$1234
  asl $12,x
  lsr $1234,x
  rol a:$1234
  ror $12
  tsb $12
  trb a:$1234
  inc a
  dec a
  asl a
  lsr a
  rol a
  ror a
  tax
  tay
  txa
  tya
  txy
  tyx
  xba
  inx
  dey
  pha
  pla
  phx
  plx
  rep #$20
.a16
data8_wide:
  sep #$20
.a8
  mvn #$00,#$7E
data8_end:
  rts

; ---------------------------------------------------------------------------------------------
; 00:9400 8-bit index registers, with both accumulator widths.
.segment "INDEX8"
.a8
.i8
index8:
  ldx #$12
  ldx $12
  ldx a:$1234
  ldx $1234,y
  ldy #$34
  ldy $12
  ldy $12,x
  ldy a:$1234
  ldy $1234,x
  stx $12
  stx a:$1234
  sty $12
  sty $12,x
  sty a:$1234
  cpx #$12
  cpx $12
  cpx a:$1234
  cpy #$34
  cpy $12
  cpy a:$1234
  inx
  iny
  dex
  dey
  tax
  tay
  txa
  tya
  txy
  tyx
  phx
  phy
  plx
  ply
  lda $1234,x
  sta ($12),y
  rep #$30              ; index becomes 16-bit: the next part is M0X0
.a16
.i16
index8_wide:
  sep #$30
.a8
.i8
index8_end:
  rts

; ---------------------------------------------------------------------------------------------
; 00:EC00 interrupt-handler forms (the single-step surface).
.segment "HANDLERS"
.a16
.i16
handlers:
  rep #$30
  jsr ($0008,x)         ; proved targets: handlers_null, handlers_b
  sta $2123             ; written high byte first
  sta $0A               ; written high byte first
  sta $4209             ; plain low-byte-first store of the same form
  jmp ($00AC)           ; proved targets: handlers, handlers_null
handlers_b:
  sep #$30
.a8
.i8
  sta $2141             ; handler site
  rep #$30
.a16
.i16
  rti
handlers_null:
  rts

; ---------------------------------------------------------------------------------------------
; 00:A000 operands of the translation rules' worked examples (single-step surface): index and
; bank wraps, the pointer forms, a read-modify-write at the end of a bank, a change to an 8-bit
; index whose key is missing, then 8-bit loads and TSB under M1X0 at that same address.
.segment "RULES"
.a16
.i16
rules:
  lda $FFF0,x
  lda a:$FFFF
  sta a:$FFFF
  lda $90
  sta ($CC),y
  lda f:$7E6400,x
  lda f:$060000,x
  dec a:$FFFF
  sep #$10              ; M0X1 at the next address, which has no M0X1 key
.a8
rules8:
  lda [$37],y
  lda #$05
  lda #$80
  tsb a:$1234
  rts

; ---------------------------------------------------------------------------------------------
; 01:8000 control flow, calls, returns and mode changes (re-entry surface).
.segment "FLOW"
.a16
.i16
flow:
  bpl flow
  bmi flow_fwd
  bvc flow
  bvs flow_fwd
  bcc flow
  bcs flow_fwd
  bne flow
  beq flow_fwd
  bra flow
flow_fwd:
  brl flow_far
  jmp flow
  jsr flow
  jsl long_entry
  rts
  rtl
  rti
  rep #$30
  sep #$20              ; M1X0
.a8
flow_m1x0:
  rep #$21              ; also clears the carry; M0X0
.a16
flow_back:
  sep #$30              ; M1X1
.a8
.i8
flow_m1x1:
  bne flow_m1x1
  rep #$10              ; M1X0
.i16
flow_m1x0_b:
  sep #$10              ; M1X1
.i8
flow_m1x1_b:
  rep #$20              ; M0X1
.a16
flow_m0x1:
  sep #$30              ; M1X1
.a8
flow_m1x1_c:
  xce                   ; native or emulation: the next part is M1X1
flow_m1x1_d:
  jsr flow_m1x1         ; returns under another context
flow_after_call:
  nop
  inx
  dex
flow_dual_end:
  rts
flow_far:
  jmp flow


; ---------------------------------------------------------------------------------------------
; 05:D000 sites with proved index domains and a handler (re-entry surface).
.segment "SITES"
.a16
.i16
sites:
  jsr ($9000,x)         ; domain: even X from $0000 to $000E
  jsr ($9010,x)         ; domain: even X from $0004 to $000E
sites_t1:
  lda #$0001
sites_t2:
  sta $1E76
  jsr sites_t1
  rts

; 05:9000 the tables of the two sites: entries in and outside the proved sets.
.segment "TABLES"
tables:
  .word .loword(sites_t1), .loword(sites_t2), $0000, .loword(sites_t2), .loword(sites_t1), $1234, .loword(sites_t2), .loword(sites_t1)
  .word $0000, $0000, .loword(sites_t2), .loword(sites_t1), $D000, .loword(sites_t1), .loword(sites_t2), .loword(sites_t2)

; ---------------------------------------------------------------------------------------------
; 07:8000 long calls and bank changes (ROM-wide and re-entry surfaces).
.segment "LONG"
.a16
.i16
long_entry:
  rep #$30
  phb
  phk
  plb
  lda #$0000
  plb
  rtl

; ---------------------------------------------------------------------------------------------
; 0F:8000 a loop of ordinary instructions for the step benchmark.
.segment "LOOP"
.a16
.i16
loop:
  ldx #$0000
loop_body:
  lda $0100,x
  clc
  adc #$0003
  sta $0100,x
  eor $0200,x
  and #$7FFF
  sta $0200,x
  inx
  inx
  cpx #$0100
  bne loop_body
  bra loop
loop_end:

; ---------------------------------------------------------------------------------------------
; 09:899A the work-RAM program, assembled for 7E:2000: the tests copy 09:899A-09:A599 to
; 7E:2000-7E:3BFF as the game's block move does. One instruction of every form the work-RAM
; surface translates, then the epoch-3 code from 7E:290A; the ones marked run-time have an operand
; that the program rewrites.
.segment "WRAM_CODE"
.org $2000
.a16
.i16
wram_entry:
  sep #$30
.a8
.i8
  phb
  phk
  plb
  rep #$30
.a16
.i16
  lda $53
  bpl :+                ; each branch passes over a NOP when taken
  nop
: bmi :+
  nop
: beq :+
  nop
: bne :+
  nop
: bcs :+
  nop
: bcc :+
  nop
: bra :+
  nop
: lda #$1234
wram_lda_operand:
  lda #$5678            ; run-time, 16-bit
  lda a:$0104
  lda $0100,x
  lda $0100,y
  lda f:$002134
  ldx #$0010
  ldy #$0020
  ldx $10
  ldy $12
  sta $14
  sta a:$0106
  sta $0108,x
wram_sta_operand:
  sta $0200,y           ; run-time address
  sta f:$00211B
  sta ($16),y
  stx a:$010A
  stx $18
  sty $1A
  stz $1C
  stz a:$010C
  adc #$0101
wram_adc_operand:
  adc #$0202            ; run-time, 16-bit
  adc $1E
  adc a:$010E
  sbc #$0303
  sbc $20
  sbc a:$0110
  sbc $0112,y
  sbc f:$7E0114
  sbc $01,s
  and #$0F0F
  eor #$F0F0
  ora #$1111
wram_ora_operand:
  ora #$2222            ; run-time, 16-bit
  cmp #$4000
  cmp $22
  cpx #$0030
  bit $24
  dec $26
  inc $28
  rol $2A
  asl a
  lsr a
  rol a
  ror a
  inc a
  dec a
  iny
  dey
  dex
  tax
  tay
  txa
  tya
  xba
  pha
  pla
  plx
  plb
  clc
  sec
  nop
  sep #$20
.a8
  lda #$12
wram_lda8_operand:
  lda #$34              ; run-time, 8-bit
  lda $30
  lda a:$0116
  lda f:$002135
  lda ($32),y
  sta $34
  sta a:$0118
  sta f:$00211C
  sta ($36),y
  stz $38
  adc #$01
wram_sbc8_operand:
  sbc #$02              ; run-time, 8-bit
  and #$0F
  eor #$F0
  asl a
  rol a
  dec a
  dex
  txa
  xba
  clc
  sec
  rep #$20
.a16
wram_move:
  mvn #$05,#$7E
  jmp :+
: rtl
wram_end:

; 7E:290A-7E:335F the epoch-3 code, shaped like the game's: the first entry's loop at 7E:290A, a
; jump over a gap (7E:291A-7E:2925) that only the executable-WRAM surface holds, an M1X0 part, and
; the second entry's loop at 7E:3355 with the RTL. Both entries are STA abs,Y whose base the
; program rewrites; cpu_step enters the epoch when that base is not $FFFF.
  .res $290A - *, $00
wram_epoch3_entry_a:
  sta $FFFF,y           ; run-time address
  inc a
  dey
  dey
  dey
  dey
  bpl wram_epoch3_entry_a
  lda #$B5B6
  jmp wram_epoch3_after_gap
wram_epoch3_gap:
  lda #$0001
  sep #$20
.a8
  lda #$02
  rep #$20
.a16
  jmp wram_epoch3_after_gap
wram_epoch3_after_gap:
  dec $B4
  sep #$20
.a8
  lda #$12
wram_epoch3_lda8_operand:
  lda #$34              ; run-time, 8-bit
  xba
  rep #$20
.a16
  nop
  clc
  adc #$0004
  beq :+
  nop
: jmp wram_epoch3_entry_b
  .res $3355 - *, $00
wram_epoch3_entry_b:
  sta $FFFF,y           ; run-time address
  inc a
  dey
  dey
  dey
  dey
  bpl wram_epoch3_entry_b
  rtl
wram_epoch3_end:
