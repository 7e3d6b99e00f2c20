# vantorix_surface_tests([CARTRIDGE STEM [FROM DIR] [MANIFESTS FILE...] [HANDLERS FILE...] [CASE_LIST]
#                         [SOURCES FILE...] [LIBS LIB...] [RUNTIME LIB...] [INCLUDES DIR...]]...)
# The tests of the surface whose tests/ folder calls it (SURFACE, the folder's name):
#   - SURFACE_product_tests (product_test.cpp): the product's surfaces, the bridge and the edition,
#     with VANTORIX_SURFACE_IMAGE defined as the image's path when the product is translated from
#     one.
#   - SURFACE_manifest_tests (manifest_test.cpp, native builds only, with the translator's loader
#     and the manifest slips): NAME_MANIFEST names surfaces/NAME/manifest and NAME_STEM_MANIFEST
#     surfaces/NAME/tests/STEM.manifest, for every surface.
#   - for each CARTRIDGE STEM (sites, rules, ...; ONE the name without its last letter: site,
#     rule): the synthetic cartridge STEM.sfc assembled from DIR/STEM.s and DIR/STEM.cfg (DIR: the
#     tests folder), translated with the MANIFESTS (default STEM.manifest) and the hand-written
#     HANDLERS into the library SURFACE_ONE_surfaces (CASE_LIST: with the list of its cases,
#     case_list.h), and the test SURFACE_ONE_tests of the SOURCES (default ONE_test.cpp) with
#     SURFACE_STEM_IMAGE defined as the cartridge's path, linked with LIBS and, in the runtime group
#     after the cartridge's surfaces, RUNTIME (default: the test support, the audio double, the
#     edition's doubles and the edition). Relative paths are the tests folder's.
# The rules of vantorix_test hold for each: the Windows build defines them without building them.
function(vantorix_surface_tests)
  get_filename_component(surface_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(surface ${surface_dir} NAME)
  string(TOUPPER ${surface} upper)

  vantorix_test(${surface}_product_tests
    SOURCES product_test.cpp
    RUNTIME generated_surfaces apu_bridge ${VANTORIX_EDITION_LIBRARIES})
  if(VANTORIX_SURFACE_IMAGE)
    target_compile_definitions(${surface}_product_tests PRIVATE VANTORIX_SURFACE_IMAGE="${VANTORIX_SURFACE_IMAGE}")
  endif()

  if(TARGET recomp_lib)
    vantorix_test(${surface}_manifest_tests
      SOURCES manifest_test.cpp
      LIBS manifest_slip)
    file(GLOB manifests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/surfaces/*/manifest
         ${PROJECT_SOURCE_DIR}/surfaces/*/tests/*.manifest)
    foreach(manifest IN LISTS manifests)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/surfaces ${manifest})
      string(REGEX REPLACE "/tests/([^/]+)[.]manifest$" "_\\1" name ${rel})
      string(REGEX REPLACE "/manifest$" "" name ${name})
      string(TOUPPER ${name} name)
      target_compile_definitions(${surface}_manifest_tests PRIVATE ${name}_MANIFEST="${manifest}")
    endforeach()
  endif()

  # One group of arguments for each cartridge.
  set(groups)
  set(group)
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "CARTRIDGE" AND group)
      list(JOIN group "|" joined)
      list(APPEND groups "${joined}")
      set(group)
    endif()
    list(APPEND group ${arg})
  endforeach()
  if(group)
    list(JOIN group "|" joined)
    list(APPEND groups "${joined}")
  endif()
  foreach(joined IN LISTS groups)
    string(REPLACE "|" ";" group "${joined}")
    _vantorix_site_cartridge(${surface} ${group})
  endforeach()
endfunction()

# One CARTRIDGE group of vantorix_surface_tests.
function(_vantorix_site_cartridge surface)
  cmake_parse_arguments(C "CASE_LIST" "CARTRIDGE;FROM" "MANIFESTS;HANDLERS;SOURCES;LIBS;RUNTIME;INCLUDES" ${ARGN})
  if(NOT C_CARTRIDGE OR C_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantorix_surface_tests: expected CARTRIDGE STEM and its options, not '${ARGN}'")
  endif()
  set(stem ${C_CARTRIDGE})
  string(REGEX REPLACE ".$" "" one ${stem})
  string(TOUPPER "${surface}_${stem}" upper)
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  set(from ${here})
  if(C_FROM)
    get_filename_component(from ${C_FROM} ABSOLUTE BASE_DIR ${here})
  endif()
  if(NOT C_MANIFESTS)
    set(C_MANIFESTS ${stem}.manifest)
  endif()
  if(NOT C_SOURCES)
    set(C_SOURCES ${one}_test.cpp)
  endif()
  if(NOT DEFINED C_RUNTIME)
    set(C_RUNTIME testing_support audio_double ${VANTORIX_EDITION_DOUBLES} ${VANTORIX_EDITION_LIBRARIES})
  endif()
  list(TRANSFORM C_MANIFESTS PREPEND ${here}/)
  list(TRANSFORM C_HANDLERS PREPEND ${here}/)

  set(sfc ${CMAKE_CURRENT_BINARY_DIR}/${stem}.sfc)
  vantorix_cartridge(${sfc} SOURCE ${from}/${stem}.s CONFIG ${from}/${stem}.cfg)

  set(generated ${CMAKE_BINARY_DIR}/generated_${surface}_${stem})
  set(case_list)
  if(C_CASE_LIST)
    set(case_list CASE_LIST ${generated}/case_list.h)
  endif()
  vantorix_surfaces(${surface}_${one}_surfaces
    OUTPUT_DIR ${generated}
    IMAGE ${sfc}
    MANIFESTS ${C_MANIFESTS}
    HANDLERS ${C_HANDLERS}
    ${case_list})

  set(test ${surface}_${one}_tests)
  vantorix_test(${test}
    SOURCES ${C_SOURCES}
    LIBS ${C_LIBS}
    RUNTIME ${surface}_${one}_surfaces ${C_RUNTIME})
  target_compile_definitions(${test} PRIVATE ${upper}_IMAGE="${sfc}")
  foreach(dir IN LISTS C_INCLUDES)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${here})
    target_include_directories(${test} PRIVATE ${dir})
  endforeach()
  add_dependencies(${test} ${surface}_${one}_surfaces_sources)
endfunction()
