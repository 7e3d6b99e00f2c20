; A cartridge for the edited cases of the re-entry windows 00:8000-00:D7FF: each edited
; instruction with its successors, reached by the trace from the entry at 00:812A (the skip
; targets only through their skips), the ROM-wide surface's power-on steps and its sites, and a
; key at the end of the page 00:8000. sites.manifest and sites_rom_wide.manifest name the keys; a
; change here needs the same change there.
.p816
.smart off

; 00:8000 the power-on steps in emulation mode, then M1X1 and M0X0 (ROM-wide keys only).
.segment "POWER_ON"
.a8
.i8
  cld
  sei
  lda #$00
  sta $4200
  clc
  xce
  rep #$30
.a16
.i16
  lda #$01FE
  tcs
  rts

; 00:812A M0X0, the entry: each group of edited cases as a subroutine, then the race start.
.segment "MAIN"
  jsr $8780                ; the lap rule
  jsr $87E9                ; the time trial's passes
  jsr $A237                ; the player's place
  jsr $A1B2                ; the bypassed block
  jsr $A569                ; the race set-up
  jsr $ACF6                ; the first list of the first routine
  jsr $AF4A                ; the first list of the second routine
  jmp $8186

; 00:8186 M0X0: the race start's call, then the two port stores under M1X0 and on into M1X1.
.segment "RACE_START"
  jsl $078000
  sep #$20
.a8
  .byte $80, $12           ; BRA $81A0 (a branch between segments, written out)
.segment "PORT0"
  sta $2140
  .byte $80, $0E           ; BRA $81B3
.segment "PORT1"
  sta $2141
  sep #$10
.i8
  jmp $83FE

; 00:83FE M1X1: the last key of the page; the next lies in 00:8400.
.segment "PAGE_END"
  lda #$5A
  inx
  rep #$30
.a16
.i16
  rts

; 00:8780 M0X0: CMP and BCS $8790; the lap path at 878A (the skip's target), the plain ones.
.segment "LAP_RULE"
  cmp #$000A
  .byte $B0, $0B           ; BCS $8790
  rts
.segment "LAP_PATH"
  stz $1EE0
  rts
.segment "LAP_PLAIN"
  rts

; 00:87E9 M0X0: BNE $87F1, then the pass over LDA $1EB0 at 87F6 to 882E.
.segment "PASSES"
  .byte $D0, $06           ; BNE $87F1
  rts
.segment "PASS_ON"
  dec $1EE0
  .byte $D0, $97           ; BNE $878D
  lda $1EB0
  rts
.segment "LAP_TEST"
  rts

; 00:A1B2 M0X0: the walk's JMP to the bypassed block, and the next record's STZ at A1B5.
.segment "WALK_STEP"
  jmp $A2C4
  stz $10,x
  rts

; 00:A237 M0X0: the store of the player's place.
.segment "PLACE"
  sty $1E7A
  rts

; 00:A2C4 M0X0: the block's first load.
.segment "BLOCK"
  lda $02,x
  rts

; 00:A569 M0X0: the race set-up's LDA.
.segment "SET_UP"
  lda #$0013
  rts

; 00:AC62 and 00:AF23 M0X0: the step to the next car record, where the first lists' ADC skip to.
.segment "NEXT_CAR"
  txa
  rts
.segment "LIST_ADC"
  adc #$0080
  rts
.segment "NEXT_CAR2"
  txa
  rts
.segment "LIST_ADC2"
  adc #$0080
  rts

; 00:AFFF M0X0: AND #$FE00, its operands in the next page; 00:B002 follows.
.segment "PAGE_B000"
  and #$FE00
  rts

; 00:B3CA M0X0: the first countdown's DEC.
.segment "COUNTDOWN"
  dec $1EFB
  rts

; 00:BF40 M0X0: the lap count's store (a ROM-wide site, and a re-entry key).
.segment "LAP_STORE"
  sta $1E56
  rts

; 00:BF50 M0X0: the copy to work RAM, MVN from bank 09 to bank 7E.
.segment "COPY_09"
  .byte $54, $7E, $09
  rts

; 00:C059 M0X0: MVN from bank 0C to bank 7E.
.segment "COPY_0C"
  .byte $54, $7E, $0C
  rts

; 00:C1D2 M1X0: LDA [$22],Y.
.segment "LONG_LOAD"
.a8
  lda [$22],y
  rts
.a16

; 00:CF33 M0X0: the second number's LDA $1E5C; its skip goes on at 00:D003.
.segment "SECOND_NUMBER"
  lda $1E5C
  rts

; 00:D003-00:D665 M0X0: the other second-view sites, each with its plain successor, and the
; targets of their skips; the first view's load at 00:D003.
.segment "FIRST_VIEW"
  lda #$0D66
  rts
.segment "VIEW_D026"
  lda #$0F26
  rts
.segment "TARGET_D049"
  rts
.segment "VIEW_D064"
  lda #$0F03
  rts
.segment "TARGET_D07F"
  rts
.segment "VIEW_D119"
  lda $1F02
  rts
.segment "TARGET_D1B3"
  rts

; 00:D1BE M0X0: SEP #$20, then the divisor byte under M1X0 (00:D1C0-00:D1C5).
.segment "DIVISOR"
  sep #$20
.a8
  lda #$3C
  sta $4206
  rep #$20
.a16
  rts

.segment "VIEW_D23C"
  lda $1F28
  rts
.segment "TARGET_D2C5"
  rts
.segment "VIEW_D34A"
  ldy #$0000
  rts
.segment "TARGET_D3CF"
  rts

; 00:D3FF M0X0: LDX #$D816, its operands in the next page; 00:D402 follows.
.segment "PAGE_D400"
  ldx #$D816
  rts
.segment "VIEW_D51A"
  ldy #$0000
  rts
.segment "TARGET_D665"
  rts

; 07:8000: the sound code's RTL.
.segment "SOUND"
  rtl
