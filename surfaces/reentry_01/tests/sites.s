; A cartridge for the edited cases of the re-entry surface of bank 01 and the examples of its
; windows: the routine at 01:8000 with its two list loops, each through an indexed call of its
; site and back by the JMP after it, the skip at 01:8568 and the routine's end at 01:8A85; the
; four tables at 01:91DF-01:921E and every proved target; a page traced as 01:9800 is, with a
; spare byte after a BRA and data after a JMP. sites.manifest names the keys; a change here needs
; the same change there.
.p816
.smart off

.a16
.i16

; 01:8000 M0X0, the entry: the data bank $01, then each part as a subroutine, then the second list.
.segment "MAIN"
  rep #$30
  phb
  phk
  plb
  jsr $80B6                ; the zero byte through ($CC),Y under M1X0
  jsr $822C                ; the indexed load
  jsr $82B8                ; the first list's loop through 01:831C
  jsr $8483                ; and through 01:8487
  jsr $83FF                ; the page end
  jmp $8568                ; the second list

; 01:80B6: SEP #$20, LDA #$00 and STA ($CC),Y under M1X0, REP #$20.
.segment "ZERO_BYTE"
  sep #$20
.a8
  lda #$00
  sta ($CC),y
  rep #$20
.a16
  rts

; 01:822C M0X0: LDA $A94D,X.
.segment "TABLE_LOAD"
  lda $A94D,x
  rts

; 01:82B8 M0X0: the first list's loop, counted down in the direct-page word $50; it ends at
; 01:8541.
.segment "LOOP1"
  dec $50
  .byte $F0, $03           ; BEQ $82BF
  jmp $8318
  jmp $8541

; 01:8318 M0X0: the record's word as the index, the first indexed call, back into the loop.
.segment "CALL1"
  and #$3FFE
  tax
  jsr ($91DF,x)
  jmp $82B8

; 01:83FF M0X0: CMP #$8000, its operand bytes in the next page; RTS at 01:8402.
.segment "PAGE_END"
  cmp #$8000
  rts

; 01:8483 M0X0: the second indexed call, back into the first list's loop.
.segment "CALL2"
  and #$3FFE
  tax
  jsr ($91EF,x)
  jmp $82B8

; 01:8541 M0X0: the end of the first list.
.segment "LIST1_END"
  rts

; 01:8568 M0X0: LDA $53, where a hidden second view goes on at 01:8A85; then the second list's
; two indexed calls and the routine's end.
.segment "LIST2"
  lda $53
  .byte $30, $03           ; BMI $856F
  jsr $8835
  jsr $89A0
  jmp $8A85

; 01:87D5 M0X0: the second list's loop, counted down in the direct-page word $63; it ends at
; 01:8A5E.
.segment "LOOP2"
  dec $63
  .byte $F0, $03           ; BEQ $87DC
  jmp $8835
  jmp $8A5E

; 01:8835 M0X0: the third indexed call.
.segment "CALL3"
  and #$3FFE
  tax
  jsr ($91FF,x)
  jmp $87D5

; 01:89A0 M0X0: the fourth indexed call.
.segment "CALL4"
  and #$3FFE
  tax
  jsr ($920F,x)
  jmp $87D5

; 01:8A5E M0X0: the end of the second list.
.segment "LIST2_END"
  rts

; 01:8A85 M0X0: PLB and RTL, the routine's end.
.segment "EXIT"
  plb
  rtl

; 01:91DF: the four tables of the indexed calls, 16 bytes each; the slots of X = 0 and 2 hold
; no target.
.segment "TABLES"
  .word $0000, $0000, $921F, $949E, $96A3, $9791, $A2B1, $A378
  .word $0000, $0000, $9345, $9594, $9715, $9808, $A2B1, $A378
  .word $0000, $0000, $9A68, $9CE7, $9EE6, $9FD4, $A442, $A50D
  .word $0000, $0000, $9B8E, $9DDD, $9F58, $A04B, $A442, $A50D

; 01:921F M0X0: the first target: INC $1B8A.
.segment "T921F"
  inc $1B8A
  rts
.segment "T9345"
  rts
.segment "T949E"
  rts
.segment "T9594"
  rts
.segment "T96A3"
  rts
.segment "T9715"
  rts
.segment "T9791"
  rts

; 01:9808 M0X0: BRA over a spare byte, then JMP over two data bytes, then the RTS.
.segment "SPARE"
  .byte $80, $01           ; BRA $980B
  .byte $00                ; spare
  jmp $9810
  .byte $FF, $FF           ; data
  rts

.segment "T9A68"
  rts
.segment "T9B8E"
  rts
.segment "T9CE7"
  rts
.segment "T9DDD"
  rts
.segment "T9EE6"
  rts
.segment "T9F58"
  rts

; 01:9FD4 M0X0: on to EOR #$FFFF at 01:9FFE, which runs on into 01:A001.
.segment "T9FD4"
  jmp $9FFE
.segment "COMPLEMENT"
  eor #$FFFF
.segment "A001"
  rts

; 01:A04B M0X0: LDX $1EC2.
.segment "TA04B"
  ldx $1EC2
  rts

; 01:A2B1 M0X0: a multiplication: $A2 times the byte at $1B7E, three NOPs, the product.
.segment "TA2B1"
  sep #$20
.a8
  lda #$A2
  sta $4202
  lda $1B7E
  sta $4203
  rep #$20
.a16
  nop
  nop
  nop
  lda $4216
  rts

.segment "TA378"
  rts
.segment "TA442"
  rts
.segment "TA50D"
  rts
