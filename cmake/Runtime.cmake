# The running core calls the generated surfaces, the edition and the APU bridge, and they call
# back into the core: no order of these static libraries resolves every symbol in one pass.
# vantorix_link_runtime(TARGET lib...) links core and its legacy IPL model together with the
# given libraries (the accepted digest, surfaces, edition, bridge, or their stand-ins and
# doubles) as one group that the linker rescans. A double replaces the stand-in of the same
# routines when it is listed after every library that calls them and before the stand-in (for
# the edition's doubles: after the bridge and the surfaces, right before the edition libraries).
function(vantorix_link_runtime target)
  list(JOIN ARGN "," libs)
  if(libs)
    set(libs ",${libs}")
  endif()
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,core,audio_ipl${libs}>")
endfunction()

# The edition's libraries, one per feature (edition/CMakeLists.txt); a feature not built yet is
# its stand-in. Executables that run a core link them all in the runtime group: tests and tools
# without the music data sets, the product (VANTORIX_PRODUCT_EDITION_LIBRARIES) with the sets
# built in.
set(VANTORIX_EDITION_LIBRARIES edition_profile edition_menus edition_music edition_engines edition_race
    edition_rivals edition_rival_runner edition_fps60 edition_common music_data_none)
set(VANTORIX_PRODUCT_EDITION_LIBRARIES ${VANTORIX_EDITION_LIBRARIES})
list(TRANSFORM VANTORIX_PRODUCT_EDITION_LIBRARIES REPLACE "^music_data_none$" "music_data")
# The test doubles of the same features (testing/edition_double.h).
set(VANTORIX_EDITION_DOUBLES edition_double_records edition_profile_double edition_menus_double edition_music_double
    edition_engines_double edition_race_double edition_rivals_double edition_fps60_double)
