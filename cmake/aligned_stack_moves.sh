#!/usr/bin/env bash
# aligned_stack_moves.sh OBJDUMP OBJECT...: fails when one of the objects holds an aligned move of
# a ymm or zmm register (vmovaps, vmovdqa, vmovnt...) whose memory operand is on the stack: at
# %rsp or %rbp, or at a register that the function set from one of them (a local realigned by
# hand). The Windows x64 stack is only 16-byte aligned, so such a move faults wherever its slot
# is not 32- or 64-byte aligned.
set -euo pipefail
objdump=$1
shift
"$objdump" -d -C --no-show-raw-insn "$@" | awk -v objects=$# '
  function wide(r) {  # the 64-bit name of a register written as its 32-bit one
    if (r ~ /^e[a-z][a-z]$/) return "r" substr(r, 2)
    if (r ~ /^r[0-9]+d$/) return substr(r, 1, length(r) - 1)
    return r
  }
  /file format/ { object = $1; sub(/:$/, "", object); next }
  /^[0-9a-f]+ <.*>:$/ { function_name = $0; sub(/^[0-9a-f]+ </, "", function_name); sub(/>:$/, "", function_name); split("", stack); next }
  /^ *[0-9a-f]+:\t/ {
    text = $0; sub(/^ *[0-9a-f]+:\t/, "", text); sub(/ *#.*$/, "", text)
    mnemonic = text; sub(/ .*$/, "", mnemonic)
    operands = text; sub(/^[^ ]+ */, "", operands)
    target = ""
    if (match(operands, /,%[a-z0-9]+$/)) target = wide(substr(operands, RSTART + 2))
    base = ""
    if (match(operands, /\(%[a-z0-9]+/)) base = substr(operands, RSTART + 2, RLENGTH - 2)
    on_stack = base == "rsp" || base == "rbp" || (base in stack)
    if (mnemonic ~ /^vmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq|ntdqa)$/ && operands ~ /%[yz]mm/ && on_stack) {
      printf "%s: %s: %s\n", object, function_name, text
      found++
    }
    if (mnemonic == "lea" && (base == "rsp" || base == "rbp") && target != "") stack[target] = 1
    else if (mnemonic ~ /^mov/ && operands ~ /^%r[sb]p,/ && target != "") stack[target] = 1
    else if (mnemonic !~ /^and/ && target != "") delete stack[target]
  }
  END {
    if (found) { printf "aligned_stack_moves: %d aligned ymm/zmm move(s) on the stack\n", found; exit 1 }
    printf "aligned_stack_moves: %d objects, no aligned ymm/zmm move on the stack\n", objects
  }'
