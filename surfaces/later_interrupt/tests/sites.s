; A cartridge for the special sites of the later-interrupt surface and for whole interrupts
; through the interrupt service: each site's instruction, the members of the proved target sets,
; both handler entries and their returns. sites.manifest names the runs; a change here needs the
; same change there.
.p816
.smart off
.a16
.i16

; 00:B3FE, 00:B42F, 00:B462, 00:B49B M0X0: the targets of the jump at BE75.
.segment "JUMP_B3FE"
  nop
.segment "JUMP_B42F"
  nop
.segment "JUMP_B462"
  nop
.segment "JUMP_B49B"
  nop

; 00:B4C4 to 00:B6D1 M0X0: the routines that the IRQ handler calls through $000A + X.
.segment "CALL_B4C4"
  rts
.segment "CALL_B511"
  rts
.segment "CALL_B57B"
  rts
.segment "CALL_B5B6"
  rts
.segment "CALL_B5E2"
  rts
.segment "CALL_B6D1"
  rts

; 00:B4E9 M0X0: a store of the same form written low byte first.
.segment "PLAIN_B4E9"
  sta $4209

; 00:B514, 00:B53A, 00:B53F M0X0: the three stores written high byte first.
.segment "HIGH_B514"
  sta $2123
.segment "HIGH_B53A"
  sta $0A
.segment "HIGH_B53F"
  sta $4209

; 00:B756 M0X0: the call through $0008 + X, the return point after it, and its second target.
.segment "AUX_CALL"
  jsr ($0008,x)
  nop
  rts

; 00:B959 M1X1: the store to port 1, and the key after it.
.a8
.i8
.segment "PORT"
  sta $2141
  nop
.a16
.i16

; 00:BE75 M0X0: the jump through 00:00AC.
.segment "TABLE_JUMP"
  jmp ($00AC)

; 00:EC1A: the NMI entry under every context, then on to its RTI.
.segment "NMI"
  rep #$30
  jmp nmi_end

; 00:EC5A the NMI's RTI; 00:EC5B the IRQ entry under every context; 00:EC72 the IRQ's call
; through $000A + X, its RTI at 00:EC7C and the common RTS at 00:EC7E.
.segment "NMI_END"
nmi_end:
  rti
  rep #$30
  bra irq_call
  .res $13
irq_call:
  jsr ($000A,x)
  bra irq_end
  .res 5
irq_end:
  rti
  .res 1
  rts

; The native NMI and IRQ vectors: the JML trampolines at 00:0000 and 00:0004.
.segment "VECTORS"
  .word $0000, $0000, $0004
