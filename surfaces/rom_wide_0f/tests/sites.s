; A cartridge for the hand-written cases of the ROM-wide surface of bank 0F and the routing into
; its shards: each site's instruction at its address (where the manifest writes ??, one
; instruction of that shape) and the keys its case goes on at. sites.manifest names the runs; a
; change here needs the same change there.
.p816
.smart off
.a16
.i16

; Pads up to the game address of the next instruction.
.macro at address
  .assert * <= address, error, "the code runs past the next address"
  .res address - *
.endmacro

.segment "BANK0F"
.org $8000

; 0F:813F M0X0: the long call into bank 07, 8143 after it.
  at $813F
  jsl $078000
  nop

; 0F:814A-0F:814E M0X0: the counted wait of 65,536 passes; 8150 after it, and the SEP at 8152
; that enters 8154 under M1X0.
  at $814A
  ldx #$0000
  dex
  bne $814D
  nop
  nop
  sep #$20

; 0F:8154 M1X0: the sound command to APU port 0; 8157 after it.
  at $8154
.a8
  sta $2140
  nop
.a16

; 0F:818E M0X0: where a retry races again.
  at $818E
  nop

; 0F:820D M0X0: the long return.
  at $820D
  rtl

; 0F:8400 M0X0: the load the time-trial font reset stands in front of; 8403 after it.
  at $8400
  lda #$0000
  inx

; 0F:8416 M0X0: the call that a missed race replaces.
  at $8416
  jsr $904B

; 0F:84A7 M0X0: the qualification branch, 84A9 after it and 84CB its target.
  at $84A7
  bcs $84CB
  nop

; 0F:84AC M0X0: the next-race call, 84AF after it.
  at $84AC
  jsr $8733
  nop

  at $84CB
  nop

; 0F:85F2 M0X0: the game's password decision (never performed), 85F5 after it; 8626 and 863B.
  at $85F2
  lda $1F10
  nop

  at $8626
  nop

; 0F:8635 M0X0: the password label's load of X, 8638 after it.
  at $8635
  ldx #$0066
  nop

  at $863B
  nop

; 0F:864D M0X0: the call of the retry routine.
  at $864D
  jsr $9EAC

; 0F:8669 M0X0: the pull that a decided retry follows, 866A after it.
  at $8669
  pla
  nop

; 0F:867D M0X0: the race-number load, 8680 after it.
  at $867D
  lda $1F06
  nop

; 0F:8733 M0X0: the next-race routine, here only its return.
  at $8733
  rts

; 0F:8750 M0X0: the load before the game's end-of-country check, 8753 after it; 877A.
  at $8750
  ldx #$0012
  nop

  at $877A
  nop

; 0F:888A M1X0: the end-of-race load, 888D after it; 8894 past the bookkeeping.
  at $888A
.a8
  lda $1F4E,y
  nop

  at $8894
  nop
.a16

; 0F:8988 M0X1: the 16-bit store of a pair of the order list.
  at $8988
.i8
  sta $1F62,y
.i16

; 0F:8B19 M1X0: BIT $0AA9, whose operand is the LDA #$0A at 8B1A; both go on at 8B1C.
  at $8B19
.a8
  .byte $2C
  lda #$0A
  nop
.a16

; 0F:8B7B M0X0: the call of the points routine; 8B95 where the case goes on outside a time
; trial; 8BB6 the routine, here only its return.
  at $8B7B
  jsr $8BB6

  at $8B95
  inx

  at $8BB6
  rts

; 0F:904B and 0F:918B (the game's menu routine), M0X0.
  at $904B
  rts

  at $918B
  nop

; The game's menu routine, M0X0 but 9583: each menu site with the instruction after it, and
; 91D0 (the menu loop's head), 926D, 933B and 9546 where hook paths go on.
  at $91A0
  stz $5A
  nop

  at $91AA
  jsr $9F93
  nop

  at $91B0
  lda $A717,y
  nop

  at $91B5
  lda $A721,y
  nop

  at $91D0
  nop

  at $91D6
  lda $0A
  and #$FFF0
  nop

  at $91FC
  sta $5A
  nop

  at $9200
  lda $A717,y
  nop

  at $9205
  lda $A721,y
  nop

  at $9223
  jsr $9F93
  nop

  at $922F
  lda $0A
  nop

  at $9239
  bra $91D0

  at $924C
  sta $1F04
  nop

  at $9251
  jsr $9F88
  nop

  at $926D
  nop

  at $9294
  rts

  at $92B5
  lda #$0007
  nop

  at $930A
  sta $5A
  nop

  at $933B
  nop

  at $9390
  jmp $92B5

  at $93DC
  lda $1F10
  nop

  at $943D
  lda $81
  nop

  at $9500
  sta $48
  nop

  at $9546
  nop

  at $9583
.a8
  sta $0068,y
  nop
.a16

  at $9638
  jsr $9DC5

  at $96A1
  sta $5A
  nop

  at $96D5
  jsr $9DC5

  at $9744
  sta $5A
  nop

  at $976B
  jsr $9DC5

  at $97C7
  jsr $9DC5

  at $986C
  sta $5A
  nop

  at $98A1
  jsr $9DC5

  at $995F
  sta $5A
  nop

  at $99EC
  jsr $9DC5

  at $9A7B
  sta $5A
  nop

  at $9ACD
  jsr $9DC5

; 0F:9DC5, the routine the accept calls reach; 0F:9EAC, the retry routine, with its poll at 9EB5,
; 9EAF and 9EBE where the retry choice goes on; 0F:9F88 and 0F:9F93, the menu's drawing routines.
  at $9DC5
  rts

  at $9EAC
  rts

  at $9EAF
  nop

  at $9EB5
  lda $0A
  nop

  at $9EBE
  nop

  at $9F88
  rts

  at $9F93
  rts

; 0F:A000 M0X0: a key of another window, held under M0X0 only.
  at $A000
  lda #$1234

; 0F:A644: SEP #$20, entered under M0X0 and under M1X1.
  at $A644
  sep #$20
