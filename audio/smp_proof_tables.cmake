# Inputs of the sound-driver proof tables. A table is derived by the proof-table tool from its
# driver's audio-RAM image (65,536 bytes; cmake/BuildInputs.cmake checks the paths given) and
# entry points, and must show the driver's figures, or the build stops; without the image it
# holds only the boot-program rows that the driver's own entry into the boot program reaches.
#   driver A (game, player): the driver as the game uploads it. With the cartridge image
#     (VANTORIX_ROM) the build runs the game's power-on code to collect it (driver_a_extract) and
#     searches its dispatch entry points (smp_proof_table --find-entries); an audio-RAM image
#     or entry points given here take their place. A refused extraction or search stops the
#     build with the reason.
#   driver B (vx2), driver C (vx3): the engines' initial audio-RAM images (music data)
set(VANTORIX_DRIVER_A_ENTRIES "FFC0;0800" CACHE STRING "Entry points of driver A (hex); the default searches the rest")
set(_smp_entries_B "0810;0DBC;0E1A;0E24;0E6C;0ECA")
set(_smp_entries_C "0840;0DB0;0ED0;FFC5")

# The tools of a cross build run under its emulator, in the build's own Wine prefix.
set(_smp_tool_env)
if(CMAKE_CROSSCOMPILING)
  set(_smp_tool_env ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
                    WINEDLLOVERRIDES=mscoree,mshtml=d)
endif()

# driver_a_rows_command(VAR ROWS FILE ARAM FILE [ROM FILE EXTRACT TOOL] [ENTRIES LIST] [FIGURES TEXT]):
# the command that writes driver A's rows with driver_a_rows.cmake (see there).
function(driver_a_rows_command var)
  cmake_parse_arguments(R "" "ROWS;ARAM;ROM;EXTRACT;FIGURES" "ENTRIES" ${ARGN})
  list(JOIN R_ENTRIES "," entries)
  set(${var} ${_smp_tool_env} ${CMAKE_COMMAND}
      -DPROOF=$<TARGET_FILE:smp_proof_table> "-DEXTRACT=${R_EXTRACT}" "-DROM=${R_ROM}" -DARAM=${R_ARAM}
      "-DENTRIES=${entries}" "-DFIGURES=${R_FIGURES}" -DROWS=${R_ROWS}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/driver_a_rows.cmake
      PARENT_SCOPE)
endfunction()

# Driver A's rows when the build finds the driver or its entry points itself; empty otherwise.
function(_smp_driver_a_found_rows out_var)
  set(${out_var} "" PARENT_SCOPE)
  set(aram "${VANTORIX_DRIVER_A_ARAM}")
  set(entries)
  if(NOT VANTORIX_DRIVER_A_ENTRIES STREQUAL "FFC0;0800")
    set(entries ${VANTORIX_DRIVER_A_ENTRIES})
  endif()
  set(extract)
  set(byproducts)
  if(aram)
    if(entries)
      return()
    endif()
    set(depends "${aram}")
    message(STATUS "Sound driver A proof table: from ${aram}, entry points searched")
  elseif(VANTORIX_ROM)
    set(aram "${CMAKE_BINARY_DIR}/generated/audio/driver_a.aram")
    set(rom "${VANTORIX_ROM}")  # absolute (cmake/BuildInputs.cmake)
    set(extract ROM "${rom}" EXTRACT $<TARGET_FILE:driver_a_extract>)
    set(depends driver_a_extract ${VANTORIX_ROM_STAMP})  # the image's bytes, not its time
    set(byproducts BYPRODUCTS "${aram}")
    message(STATUS "Sound driver A proof table: from the cartridge image ${rom}")
  else()
    return()
  endif()
  set(rows "${CMAKE_BINARY_DIR}/generated/audio/driver_A_rows.inc")
  driver_a_rows_command(command ROWS "${rows}" ARAM "${aram}" ${extract} ENTRIES ${entries})
  add_custom_command(OUTPUT "${rows}"
    ${byproducts}
    COMMAND ${command}
    DEPENDS smp_proof_table ${depends} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/driver_a_rows.cmake
    COMMENT "Finding sound driver A and its proof table"
    VERBATIM)
  set(${out_var} "${rows}" PARENT_SCOPE)
endfunction()

# Adds the generated rows of every driver whose image is given (or, for driver A, found) to
# `target`.
function(smp_proof_table_sources target)
  foreach(d A B C)
    set(image "${VANTORIX_DRIVER_${d}_ARAM}")
    set(out "${CMAKE_BINARY_DIR}/generated/audio/driver_${d}_rows.inc")
    set(rows "")
    if(d STREQUAL "A")
      _smp_driver_a_found_rows(rows)
      set(entries ${VANTORIX_DRIVER_A_ENTRIES})
    else()
      set(entries ${_smp_entries_${d}})
    endif()
    if(NOT rows AND image)
      set(rows "${out}")
      add_custom_command(OUTPUT "${out}"
        COMMAND ${_smp_tool_env} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:smp_proof_table>
                --driver ${d} --image "${image}" --out "${out}" ${entries}
        DEPENDS smp_proof_table "${image}"
        COMMENT "Deriving the proof table of sound driver ${d}"
        VERBATIM)
      message(STATUS "Sound driver ${d} proof table: derived from ${image}")
    endif()
    if(rows)
      target_sources(${target} PRIVATE "${rows}")
      set_property(SOURCE src/smp_proof.cpp APPEND PROPERTY COMPILE_DEFINITIONS
                   "VANTORIX_DRIVER_${d}_ROWS=\"${rows}\"")
      set_property(SOURCE src/smp_proof.cpp APPEND PROPERTY OBJECT_DEPENDS "${rows}")
    else()
      message(STATUS "Sound driver ${d} proof table: boot-program rows only (no driver image given)")
    endif()
  endforeach()
endfunction()
