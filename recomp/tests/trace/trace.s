; The trace cartridge: small routines on re-entry pages, one behaviour of the control-flow trace
; each. trace.manifest and trace_01.manifest name them, and the trace test holds the table of
; keys that they must give; a change of code here needs the same change there.
.p816
.smart off

; 00:8000 the entry of the main path (M0X0).
.segment "MAIN"
.a16
.i16
main:
  lda #$0001
  beq main_skip            ; both ways
  ldx #$0002
main_skip:
  bra main_over_pad        ; a two-byte jump, then a pad byte that nothing reaches
  .byte $FF
main_over_pad:
  jmp main_past_table      ; over a data table
  .byte $00, $02, $FF, $42
main_past_table:
  jsr sep_sub              ; returns under M1X0
.a8
  rep #$20
.a16
  jsr rep_sub              ; entered under M0X0 ...
  sep #$20
.a8
  jsr rep_sub              ; ... and under M1X0; returns under M0X0
.a16
  jsr two_exits            ; returns under M0X0 and M1X0: two keys after the call
  rep #$20
  jsr rec
  jsl far_sub              ; into bank 01, back by RTL
  ldx #$0000
  jsr (ind_table,x)        ; the indirect site and its table
  jsr operand_branch
  jsr listed               ; into a shard that lists its keys
  jsl $7E2000              ; into work RAM: needs a 'call' line
  jsr forever              ; never returns: nothing after the call is reached
  nop

; 00:8100 a routine that ends with SEP #$20 before its RTS.
.segment "SEP_SUB"
sep_sub:
  sep #$20
.a8
  rts
.a16

; 00:8110 a routine that begins with REP #$20.
.segment "REP_SUB"
rep_sub:
  rep #$20
  nop
  rts

; 00:8120 a routine that returns in two contexts.
.segment "TWO_EXITS"
two_exits:
  lda $10
  beq two_wide
  sep #$20
.a8
  rts
.a16
two_wide:
  rts

; 00:8130 recursion: the instruction after the inner call is reached only through its return.
.segment "REC"
rec:
  dec $10
  beq rec_done
  jsr rec
  nop
rec_done:
  rts

; 00:8140 a branch into the operand of a three-byte instruction: $EA is NOP, $60 is RTS.
.segment "OPERAND"
operand_branch:
  bne ob_word + 1
ob_word:
  lda #$60EA
  rts

; 00:8150 the two targets of the indirect call, and its table at 00:8160.
.segment "INDIRECT"
ind_t1:
  rts
ind_t2:
  lda #$0000
  rts
.segment "IND_TABLE"
ind_table:
  .word .loword(ind_t1), .loword(ind_t2)

; 00:8170 a loop that never returns.
.segment "FOREVER"
forever:
  bra forever

; 00:8400 code that only the error rows' entries reach.
.segment "PLP_HERE"
  plp
.segment "WRONG_KIND"      ; 00:8410: a JSR of a routine that ends in RTL
  jsr wrong_kind
  nop
  rts
.segment "WRONG_KIND_SUB"  ; 00:8420
wrong_kind:
  rtl
.segment "UNBALANCED"      ; 00:8430: the callee returns with two bytes still pushed
  jsr unbalanced
  nop
  rts
.segment "UNBALANCED_SUB"  ; 00:8440
unbalanced:
  pha
  rts
.segment "NO_WINDOW"       ; 00:8450: a jump to a page without a re-entry window
  jmp $8C00

; 00:8460 D, DB and the pushed bytes through calls and returns; only the values rows' entry
; (D $1234, DB $7E) reaches it. The comments give the values before each instruction.
.segment "VALUES"
.a16
.i16
values:
  phk                      ; 8460
  plb
  nop                      ; 8462  DB $00, the program bank
  jsr keeps_db
  nop                      ; 8466  DB $00 again, D $1234 from the entry
  lda #$0200
  tcd
  nop                      ; 846B  D $0200
  jsr two_d
  lda #$0000
  tcd
  nop                      ; 8473  D $0000
  jsr two_d
  jsr sets_db
  nop                      ; 847A  DB $0C
  .byte $54, $7F, $7E      ; 847B  MVN: destination bank $7F, source $7E
  nop                      ; 847E  DB $7F
  sep #$20
.a8
  lda $10
  pha                      ; a byte nothing knows ...
  plb
  rep #$20
.a16
  nop                      ; 8487  ... pulled into DB: unknown
  phd
  lda #$0300
  pha
  pld
  nop                      ; 848E  D $0300
  pld
  nop                      ; 8490  D $0000 again
  rts

.segment "VALUES_SUBS"
keeps_db:                  ; 84A0: sets DB inside, restores it before the return
  phb
  sep #$20
.a8
  lda #$06
  pha
  plb
  nop                      ; 84A7  DB $06
  rep #$20
.a16
  plb
  rts
sets_db:                   ; 84AC: leaves DB $0C
  lda #$0C0C
  pha
  plb
  plb
  rts
two_d:                     ; 84B3: called with D $0200 and with D $0000
  nop                      ; 84B3  D unknown, DB $00
  rts

; 00:9000 a shard that lists its keys.
.segment "LISTED"
listed:
  nop
  rts

; 01:8000 the long call's routine: the bank pushed and pulled, back by RTL.
.segment "FAR"
far_sub:
  rep #$30
  phb
  plb
  rtl

; 01:8100 the second entry (M1X1), with a skip whose target only the skip reaches.
.segment "SECOND"
.a8
.i8
  ldx #$12
  rts
  rts
