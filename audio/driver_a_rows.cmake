# Build step (cmake -P) that writes the proof-table rows of sound driver A when the build has to
# find the driver itself. Variables:
#   PROOF     the smp_proof_table tool
#   EXTRACT   the driver_a_extract tool, with ROM the cartridge image; empty when ARAM is given
#   ARAM      the driver's audio-RAM image: written by EXTRACT, or given
#   ENTRIES   comma-separated entry points; empty: searched from FFC0 and 0800
#   FIGURES   figures the table must show in place of the driver's (tests)
#   ROWS      the rows file
#   EMULATOR  runs the tools of a cross build (may be empty)
#   REQUIRED  why the whole driver is needed (may be empty)
# When the extraction or the search is refused, the rows hold the boot-program rows only and the
# reason is printed; the build goes on, unless REQUIRED says why it cannot.

function(run_tool result)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  string(STRIP "${err}" err)
  if(rc EQUAL 0)
    set(${result} "" PARENT_SCOPE)
    set(tool_output "${out}" PARENT_SCOPE)
  elseif(err)
    set(${result} "${err}" PARENT_SCOPE)
  else()
    set(${result} "exit status ${rc}" PARENT_SCOPE)
  endif()
endfunction()

function(keep_boot_rows reason)
  if(REQUIRED)
    file(REMOVE ${ROWS})
    message(FATAL_ERROR "Sound driver A proof table: boot-program rows only (${reason}), but ${REQUIRED}")
  endif()
  run_tool(refused ${PROOF} --driver A --out ${ROWS} FFC0)
  if(refused)
    message(FATAL_ERROR "Sound driver A proof table: the boot-program rows cannot be written: ${refused}")
  endif()
  message("Sound driver A proof table: boot-program rows only: ${reason}")
endfunction()

set(refused "")
if(EXTRACT)
  file(REMOVE ${ARAM})
  run_tool(refused ${EXTRACT} --image ${ROM} --out ${ARAM})
endif()
if(refused)
  keep_boot_rows("${refused}")
  return()
endif()

set(search)
if(ENTRIES)
  string(REPLACE "," ";" entries "${ENTRIES}")
else()
  set(search --find-entries)
  set(entries FFC0 0800)
endif()
set(figures)
if(FIGURES)
  set(figures --figures ${FIGURES})
endif()
run_tool(refused ${PROOF} --driver A --image ${ARAM} ${search} ${figures} --out ${ROWS} ${entries})
if(refused)
  keep_boot_rows("${refused}")
  return()
endif()
string(REPLACE "\n" "; " summary "${tool_output}")
message("Sound driver A proof table: derived from ${ARAM}: ${summary}")
