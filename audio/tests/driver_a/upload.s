; A cartridge whose power-on code hands a sound driver to the S-SMP boot loader the way the
; game's boot-loader routine does: it waits for $BBAA on ports 0 and 1, starts with $CC, sends
; each block of the list at 01:8000 (length word, destination word, bytes) with a running count
; on port 0 and the byte on port 1 in one word store, and ends with a zero length whose
; destination word is the jump address. Assembled with -D FAULT=1, the first command is $CD,
; which the boot loader refuses. upload.manifest names the runs; a change of code here needs the
; same change there.
.p816
.smart off

.ifndef FAULT
FAULT = 0
.endif

start_value = $10  ; the command that starts the next block
count       = $11  ; the running count within a block
list        = $3A  ; 24-bit pointer to the block list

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
  lda #.loword(blocks)
  sta list
  lda #.bankbyte(blocks)
  sta list + 2
  sep #$20
.a8
  jsr upload
hang:
  bra hang

; Entered with an 8-bit accumulator; returns with a 16-bit one.
upload:
  rep #$30
.a16
  ldy #$0000
  lda #$BBAA
ready:
  cmp $2140
  bne ready
  sep #$20
.a8
.if FAULT
  lda #$CD
.else
  lda #$CC
.endif
  sta start_value
next_block:
  rep #$20
.a16
  lda [list],y
  iny
  iny
  tax
  lda [list],y
  iny
  iny
  sta $2142
  sep #$20
.a8
  cpx #$0001
  lda #$00
  rol a
  sta $2141
  lda start_value
  sta $2140
echo:
  cmp $2140
  bne echo
  cpx #$0000
  beq done
  stz count
next_byte:
  lda [list],y
  iny
  xba
  lda count
  rep #$20
.a16
  sta $2140
  sep #$20
.a8
byte_echo:
  cmp $2140
  bne byte_echo
  inc count
  dex
  bne next_byte
  lda count
  clc
  adc #$03
  bne keep
  adc #$03
keep:
  sta start_value
  bra next_block
done:
  rep #$20
.a16
  rts

; The driver: its first and last instructions as the game's driver has them, a dispatch through
; JMP [!abs+X] to two handlers, and a data block that is not code.
.segment "BLOCKS"
blocks:
  .word driver_end - driver, $0800
driver:
  .byte $20              ; 0800 CLRP
  .byte $CD, $EF         ; 0801 MOV X,#$EF
  .byte $BD              ; 0803 MOV SP,X
  .byte $E8, $00         ; 0804 MOV A,#$00
  .byte $5D              ; 0806 MOV X,A
  .byte $AF              ; 0807 MOV (X)+,A
  .byte $1F, $10, $08    ; 0808 JMP [$0810+X]
  .byte $00, $00, $00, $00, $00
  .word $0820, $0830, $0000  ; 0810 dispatch table
  .res 10, $00
  .byte $3F, $3C, $13    ; 0820 CALL $133C
  .byte $6F              ; 0823 RET
  .res 12, $00
  .byte $8F, $00, $F4    ; 0830 MOV $F4,#$00
  .byte $6F              ; 0833 RET
driver_end:
  .word tail_end - tail, $133C
tail:
  .byte $08, $01         ; 133C OR A,#$01
  .byte $C4, $F4         ; 133E MOV $F4,A
  .byte $6F              ; 1340 RET
tail_end:
  .word data_end - data, $2000
data:
  .byte $DE, $AD, $BE, $EF
data_end:
  .word $0000, $0800
