# The running core calls the generated surfaces, the edition and the APU bridge, and they call
# back into the core: no order of these static libraries resolves every symbol in one pass.
# vantorix_link_runtime(TARGET lib...) links core and its legacy IPL model together with the
# given libraries (the accepted digest, surfaces, edition, bridge, or their stand-ins and
# doubles) as one group that the linker rescans. Within the group a double listed before the
# stub it replaces wins.
function(vantorix_link_runtime target)
  list(JOIN ARGN "," libs)
  if(libs)
    set(libs ",${libs}")
  endif()
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,core,audio_ipl${libs}>")
endfunction()
