; A cartridge for the hand-written cases of the ROM-wide surface of banks 00 and 07: the game's
; instruction at each special site, the power-on steps and a key whose operand bytes run into
; the next page. sites.manifest names the runs; a change here needs the same change there.
.p816
.smart off

; 00:8000 the power-on steps in emulation mode, then M1X1 and M0X0.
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

; 00:8186 M0X0: the race-start call.
.segment "RACE_CALL"
  jsl $078000

; 00:81A0 and 00:81B3 M1X0: the race song's command to port 0, the last command to port 1.
.a8
.segment "PORT0"
  sta $2140
.segment "PORT1"
  sta $2141

; 00:A569 M0X0: the race set-up's LDA.
.a16
.segment "RACE_RESET"
  lda #$0013

; 00:ABFC M0X0: the last instruction of the page runs on into 00:AC01.
.segment "PAGE_END"
  rep #$30
  lda $1EDB
.segment "NEXT_PAGE"
  inx

; 00:AC62 M0X0: the step to the next car record, where the first list's ADC skips to.
.segment "NEXT_RECORD"
  txa

; 00:ACF6 M0X0: the first list's ADC.
.segment "LIST_ADC"
  adc #$0080

; 00:BF40 M0X0: the lap count's store.
.segment "LAP_STORE"
  sta $1E56
