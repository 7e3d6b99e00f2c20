# Inputs of the sound-driver proof tables. A table is derived by the proof-table tool from its
# driver's audio-RAM image (65,536 bytes) and entry points; without the image it holds only the
# boot-program rows that the driver's own entry into the boot program reaches.
#   driver A (game, player): the driver as the game uploads it, from the cartridge image
#   driver B (vx2), driver C (vx3): the engines' initial audio-RAM images (music data)
set(VANTORIX_DRIVER_A_ARAM "" CACHE FILEPATH "Audio-RAM image holding driver A as the game uploads it")
set(VANTORIX_DRIVER_A_ENTRIES "FFC0;0800" CACHE STRING "Entry points of driver A (hex)")
set(VANTORIX_DRIVER_B_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX2 engine (driver B)")
set(VANTORIX_DRIVER_C_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX3 engine (driver C)")
set(_smp_entries_B "0810;0DBC;0E1A;0E24;0E6C;0ECA")
set(_smp_entries_C "0840;0DB0;0ED0;FFC5")

# Adds the generated rows of every driver whose image is given to `target`.
function(smp_proof_table_sources target)
  foreach(d A B C)
    set(image "${VANTORIX_DRIVER_${d}_ARAM}")
    if(d STREQUAL "A")
      set(entries ${VANTORIX_DRIVER_A_ENTRIES})
    else()
      set(entries ${_smp_entries_${d}})
    endif()
    if(image AND EXISTS "${image}")
      set(out "${CMAKE_BINARY_DIR}/generated/audio/driver_${d}_rows.inc")
      add_custom_command(OUTPUT "${out}"
        COMMAND smp_proof_table --driver ${d} --image "${image}" --out "${out}" ${entries}
        DEPENDS smp_proof_table "${image}"
        COMMENT "Deriving the proof table of sound driver ${d}")
      target_sources(${target} PRIVATE "${out}")
      set_property(SOURCE src/smp_proof.cpp APPEND PROPERTY COMPILE_DEFINITIONS
                   "VANTORIX_DRIVER_${d}_ROWS=\"${out}\"")
      set_property(SOURCE src/smp_proof.cpp APPEND PROPERTY OBJECT_DEPENDS "${out}")
      message(STATUS "Sound driver ${d} proof table: derived from ${image}")
    else()
      message(STATUS "Sound driver ${d} proof table: boot-program rows only (no driver image given)")
    endif()
  endforeach()
endfunction()
