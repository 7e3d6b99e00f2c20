; The site cartridge of the executable-WRAM surface: the program's entry and its choice before
; pass 1, assembled for 7E:2000 and kept at 09:899A.
.p816
.smart off

.segment "WRAM_CODE"
.org $2000
.a16
.i16
  sep #$30
.a8
.i8
  phb
  phk
  plb
  rep #$30
.a16
.i16
choice:
  lda $53               ; 7E:2007, the hook site
  bpl pass              ; bit 15 clear: the pass
skip:
  lda #$0000            ; 7E:200B, the path that skips the pass
pass:
  nop
  rtl
