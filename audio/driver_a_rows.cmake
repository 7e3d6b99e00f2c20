# Build step (cmake -P) that writes the proof-table rows of sound driver A when the build has to
# find the driver itself. Variables:
#   PROOF     the smp_proof_table tool
#   EXTRACT   the driver_a_extract tool, with ROM the cartridge image; empty when ARAM is given
#   ARAM      the driver's audio-RAM image: written by EXTRACT, or given
#   ENTRIES   comma-separated entry points; empty: searched from FFC0 and 0800
#   FIGURES   figures the table must show in place of the driver's (tests)
#   ROWS      the rows file
#   EMULATOR  runs the tools of a cross build (may be empty)
# A refused extraction or search stops the build with the reason and the figures found (without
# driver A's whole table the game stops at power-on, right after it has uploaded the driver), in
# one error whose text scripts/lib/build-stops.sh repeats as one line.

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

# The stop, with the reason.
function(refuse reason)
  file(REMOVE ${ROWS})
  message(FATAL_ERROR "Sound driver A proof table refused: ${reason}")
endfunction()

if(EXTRACT)
  file(REMOVE ${ARAM})
  run_tool(refused ${EXTRACT} --image ${ROM} --out ${ARAM})
  if(refused)
    refuse("${refused}")
  endif()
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
if(refused AND search)
  # Quoted, so that it can be typed into a shell as printed (";" would end the command).
  string(CONCAT by_hand "the driver's entry points can be given by hand in place of the search, in hexadecimal: "
                        "\"-DVANTORIX_DRIVER_A_ENTRIES=FFC0;0800;...\"")
  refuse("${refused}; ${by_hand}")
elseif(refused)
  refuse("${refused}")
endif()
string(REPLACE "\n" "; " summary "${tool_output}")
message("Sound driver A proof table: derived from ${ARAM}: ${summary}")
