; A cartridge for the translation rules of the re-entry surface: the examples of the rules at the
; game addresses where the windows 00:D800-00:EFFF hold them, and the rules' own examples in the
; bytes of 00:D800 that the game leaves without code. rules.manifest names the runs; a change
; here needs the same change there.
.p816
.smart off

; 00:D800 M0X0: add, subtract and compare; SEP #$30, then REP #$30 under M1X1; a block move; a
; store whose high byte lands in ROM; a return. Then M1X0: an 8-bit add and INC A, a return.
.segment "FLAGS"
.a16
.i16
  adc #$0001
  sbc #$0001
  cmp #$0001
  sep #$30
  rep #$30
  .byte $54, $7F, $7E         ; MVN from bank 7E to bank 7F
  sta $7FFF
  rts
.a8
  adc #$01
  inc a
  rts

; 00:D981 M1X0: the data bank set to $06 through the stack, then REP #$20 and a return.
.segment "BANK_06"
  phb
  lda #$06
  pha
  plb
  rep #$20
.a16
  rts

; 00:D9C4 M0X0: LDX #$0000.
.segment "ZERO_X"
  ldx #$0000

; 00:D9E4 M0X0: XBA.
.segment "XBA16"
  xba

; 00:D9F0 M0X0: DEC $1A, a 16-bit direct-page word.
.segment "DEC_DP"
  dec $1A

; 00:DA53 M0X0: LDA $DB80,X, the word table read inside the data bank.
.segment "TABLE_X"
  lda $DB80,x

; 00:DB50 M0X0: TSB $1EF4.
.segment "TSB_WORD"
  tsb $1EF4

; 00:DB5A M0X0: BMI over the one-byte INC A, then a return.
.segment "BMI_OVER"
  bmi over
  inc a
over:
  rts

; 00:DBCD M0X0: BIT #$4000.
.segment "BIT_IMM"
  bit #$4000

; 00:DBFF M0X0: JSR $DDC0, its operand bytes in the next window.
.segment "CALL"
  jsr list

; 00:DC02 M0X0: where the subroutine returns; INX, then a return.
.segment "RESUME"
  inx
  rts

; 00:DDC0 M0X0: the subroutine begins with REP #$30 and, here, branches to its RTS at 00:DDE3.
.segment "LIST"
list:
  rep #$30
  bra list_end
  .res $DDE3 - $DDC4          ; no code here
list_end:
  rts

; 00:E287 M0X0: LDA $7E6400,X.
.segment "LONG_X0"
  lda $7E6400,x

; 00:E3FE M0X0: LDA $1C88,X, running into 00:E401 (CLC).
.segment "PAGE_END0"
  lda $1C88,x
  clc

; 00:E4C5 M0X0: INC $1BE6.
.segment "INC_WORD"
  inc $1BE6

; 00:E515 M0X0: LDA #$0000.
.segment "ZERO_A"
  lda #$0000

; 00:E51D M1X0: LDA #$00.
.segment "ZERO_A8"
.a8
  lda #$00
.a16

; 00:E5B7 M0X0: LDA $7E6400,X.
.segment "LONG_X1"
  lda $7E6400,x

; 00:E7FE M0X0: LDA $1D14,Y, running into 00:E801 (CLC).
.segment "PAGE_END1"
  lda $1D14,y
  clc

; 00:E81E M0X0: LDA $E882,Y.
.segment "TABLE_Y"
  lda $E882,y

; 00:EA48 M1X0: XBA, then TAX with 16-bit index registers.
.segment "SWAP8"
  xba
  tax

; 00:EA52 M1X0: TXA.
.segment "TXA8"
  txa

; 00:EA8E: REP #$20, entered under M0X0 and M1X0, then a return.
.segment "PREPARE"
  rep #$20
  rts

; 00:EAA5 M1X0: LDA [$23],Y.
.segment "STREAM"
.a8
  lda [$23],y
.a16

; 00:EC0D M0X0: the ROM-wide surface's CLC, then the wait loop until the word $0C reads 0.
.segment "WAIT"
  clc
  rep #$20
  eor #$FFFF
  sta $0C
wait:
  lda $0C
  bne wait
  rts
