; A cartridge for the edited cases, the proved indexed calls and the control sites of the
; re-entry windows of bank 05, reached by the trace from the entry at 05:D2E0 (the skip targets
; only through their skips). sites.manifest names the keys; a change here needs the same change
; there.
.p816
.smart off

; 00:A89A M0X0: the long call's routine.
.segment "LONG_TARGET"
  rtl

; 05:D2E0 M0X0, the entry: each group of sites as a subroutine, then the time trial's pass.
.segment "MAIN"
  rep #$30
.a16
.i16
  jsr $D79D
  jsr $D7E1
  jsr $E003
  jsr $E047
  jsr $F119
  jsr $F165
  jsr $E9A2
  jsr $EDEE
  jmp $DB52

; The six indexed calls, each returning at once.
.segment "CALL_D79D"
  jsr ($F5C3,x)
  rts
.segment "CALL_D7E1"
  jsr ($F5C3,x)
  rts
.segment "CALL_E003"
  jsr ($F63B,x)
  rts
.segment "CALL_E047"
  jsr ($F63B,x)
  rts
.segment "CALL_F119"
  jsr ($F63B,x)
  rts
.segment "CALL_F165"
  jsr ($F63B,x)
  rts

; 05:DB52 M0X0: the load that a time trial passes over, both ways on to 05:E3B9.
.segment "TT_PASS"
  lda $1EF3
  jmp $E3B9

; 05:E3B9 M0X0: the words of the two car entries, then the load that a time trial skips.
.segment "CAR_WORDS"
  ldy $0204
  lda $1ED7
  sta $0219,y
  ldy $0206
  lda $1EDA
  sta $0219,y
  lda a:$0040
  jmp $E789

; 05:E789 M0X0: on to the lap counter's REP under either width.
.segment "LAP_CODE"
  ldy $0204
  .byte $F0, $03           ; BEQ $E791
  jmp $E821
  sep #$20
.a8
  jmp $E821

; 05:E821: REP #$20 (M0X0 and M1X0), the lap counter, and the load that a time trial skips.
.segment "LAP_COUNT"
  rep #$20
.a16
  inc $1E76
  lda $1E8A
  sta $0214,y
  ldy $0206
  jmp $E8E8
.segment "LAP_END"
  rtl

; 05:E9A2 M0X0: the long call into bank 00.
.segment "LONG_CALL"
  jsl $00A89A
  rts

; 05:EDEE and 05:EDF8 M0X0: the compares whose ROM bytes the edition substitutes.
.segment "COMPARE1"
  cmp $9A4F,y
  .byte $80, $05           ; BRA $EDF8
.segment "COMPARE2"
  cmp $9A89,y
  rts

; 05:F5C3: the two call tables (they share $F63B-$F642), every word the one target that both
; sets hold; then the targets, each an RTS.
.segment "TABLES"
  .repeat 120
  .word $F729
  .endrepeat
  rts                      ; 05:F6B3
.segment "TARGET_F6F1"
  rts
.segment "TARGET_F6F5"
  rts
.segment "TARGET_F729"
  rts
.segment "TARGET_F767"
  rts
.segment "TARGET_F76B"
  rts
