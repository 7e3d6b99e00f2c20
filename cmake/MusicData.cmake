# The music data sets (-DVANTORIX_MUSIC_DATA=folder). A set is built in only when all its files
# are in the folder; partial sets (all of them named in one stop), a folder that holds no set, or
# a file of a set that is not a regular file stops the configure step. At build time
# music_data_embed checks every file of the sets built in (a failed check stops the build, naming the file and
# the check) and writes the assembler file that embeds them.
set(_music_set_trace trace-0.bin trace-1.bin trace-2.bin trace-3.bin trace-4.bin trace-5.bin trace-6.bin)
set(_music_set_vx2 vx2-aram.bin vx2-base.xfer vx2-track1.xfer vx2-track2.xfer vx2-track3.xfer)
set(_music_set_vx3 vx3-aram.bin vx3-track0.xfer vx3-track1.xfer vx3-track2.xfer vx3-track3.xfer vx3-track4.xfer
    vx3-track5.xfer vx3-track6.xfer)
set(_music_set_cues cue-move.brr cue-accept.brr cue-finish.brr)

# VANTORIX_MUSIC_SETS: the sets built in, in the order trace, vx2, vx3, cues.
set(VANTORIX_MUSIC_SETS)
if(VANTORIX_MUSIC_DATA)
  set(VANTORIX_MUSIC_DIR "${VANTORIX_MUSIC_DATA}")  # an absolute folder (cmake/BuildInputs.cmake)
  set(partial_sets)
  foreach(set trace vx2 vx3 cues)
    set(found)
    set(missing)
    foreach(file IN LISTS _music_set_${set})
      set(path "${VANTORIX_MUSIC_DIR}/${file}")
      if(NOT EXISTS "${path}")
        list(APPEND missing ${file})
        continue()
      endif()
      set(size)
      if(file MATCHES "-aram[.]bin$")
        set(size SIZE 65536)  # a driver's audio-RAM image
      endif()
      vantorix_input_fault(fault "${path}" ${size})
      if(fault)
        message(FATAL_ERROR "Music data: ${path} ${fault} (VANTORIX_MUSIC_DATA)")
      endif()
      list(APPEND found ${file})
    endforeach()
    if(found AND missing)
      list(JOIN missing ", " missing)
      list(APPEND partial_sets ${set})
      set(missing_from_${set} "${missing}")
    elseif(found)
      list(APPEND VANTORIX_MUSIC_SETS ${set})
    endif()
  endforeach()
  list(LENGTH partial_sets partials)
  if(partials EQUAL 1)
    message(FATAL_ERROR "Music data: the ${partial_sets} set in ${VANTORIX_MUSIC_DIR} is incomplete: "
                        "${missing_from_${partial_sets}} missing")
  elseif(partials GREATER 1)
    set(each)
    foreach(set IN LISTS partial_sets)
      list(APPEND each "${set}: ${missing_from_${set}} missing")
    endforeach()
    list(JOIN each "; " each)
    list(POP_BACK partial_sets last)
    list(JOIN partial_sets ", " sets)
    message(FATAL_ERROR "Music data: the ${sets} and ${last} sets in ${VANTORIX_MUSIC_DIR} are incomplete: ${each}")
  endif()
  if(NOT VANTORIX_MUSIC_SETS)
    set(wanted)
    foreach(set trace vx2 vx3 cues)
      list(JOIN _music_set_${set} ", " files)
      list(APPEND wanted "the ${set} set's ${files}")
    endforeach()
    list(JOIN wanted "; " wanted)
    message(FATAL_ERROR "Music data: ${VANTORIX_MUSIC_DIR} holds no complete music data set (VANTORIX_MUSIC_DATA): "
                        "every file of each set is missing: ${wanted}")
  endif()
endif()

set(_absent trace vx2 vx3 cues)
list(REMOVE_ITEM _absent ${VANTORIX_MUSIC_SETS})
list(JOIN VANTORIX_MUSIC_SETS ", " _built)
list(JOIN _absent ", " _absent)
if(NOT _built)
  set(_built "none")
endif()
if(NOT _absent)
  set(_absent "none")
endif()
message(STATUS "Music data sets built in: ${_built}; absent: ${_absent}")

# A set's audio-RAM image is the default image of its driver's proof table.
foreach(pair "vx2;B" "vx3;C")
  list(GET pair 0 set)
  list(GET pair 1 driver)
  if(NOT set IN_LIST VANTORIX_MUSIC_SETS)
    continue()
  endif()
  set(image "${VANTORIX_MUSIC_DIR}/${set}-aram.bin")
  if(VANTORIX_DRIVER_${driver}_ARAM)
    file(SHA256 "${image}" ours)
    file(SHA256 "${VANTORIX_DRIVER_${driver}_ARAM}" theirs)
    if(NOT ours STREQUAL theirs)
      message(FATAL_ERROR "Music data: VANTORIX_DRIVER_${driver}_ARAM (${VANTORIX_DRIVER_${driver}_ARAM}) is not "
                          "the ${set} set's ${set}-aram.bin; sound driver ${driver} has one image")
    endif()
  else()
    set(VANTORIX_DRIVER_${driver}_ARAM "${image}")
  endif()
endforeach()

# The traces replay into driver A: its proof table must be the whole driver's (a refused
# extraction or search stops the build in any case).
if("trace" IN_LIST VANTORIX_MUSIC_SETS AND NOT VANTORIX_DRIVER_A_ARAM AND NOT VANTORIX_ROM)
  message(FATAL_ERROR "Music data: the trace set replays into sound driver A, whose proof table would hold "
                      "only the boot-program rows (every core creation would fail): give VANTORIX_ROM or "
                      "VANTORIX_DRIVER_A_ARAM")
endif()

# vantorix_music_data_library(NAME): the library behind music_data.h with the sets built in.
function(vantorix_music_data_library name)
  set(defines)
  set(sources ${PROJECT_SOURCE_DIR}/edition/music_data/music_data_builtin.cpp)
  if(VANTORIX_MUSIC_SETS)
    set(files)
    foreach(set IN LISTS VANTORIX_MUSIC_SETS)
      string(TOUPPER ${set} upper)
      list(APPEND defines VANTORIX_MUSIC_${upper}=1)
      foreach(file IN LISTS _music_set_${set})
        list(APPEND files "${VANTORIX_MUSIC_DIR}/${file}")
      endforeach()
    endforeach()
    set(out "${CMAKE_BINARY_DIR}/generated/music_data/music_data.S")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/music_data")
    set(env)
    if(CMAKE_CROSSCOMPILING)
      set(env ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
              WINEDLLOVERRIDES=mscoree,mshtml=d ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    add_custom_command(OUTPUT "${out}"
      COMMAND ${env} $<TARGET_FILE:music_data_embed> --folder "${VANTORIX_MUSIC_DIR}" --out "${out}"
              ${VANTORIX_MUSIC_SETS}
      DEPENDS music_data_embed ${files}
      COMMENT "Checking and embedding the music data sets: ${VANTORIX_MUSIC_SETS}"
      VERBATIM)
    list(APPEND sources "${out}")
  endif()
  add_library(${name} STATIC ${sources})
  target_compile_definitions(${name} PRIVATE ${defines})
  target_link_libraries(${name} PUBLIC edition_records)
endfunction()
