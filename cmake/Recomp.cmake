# recomp runs in every build. The native build compiles it as a subdirectory; a cross build
# compiles recomp/ for the host as a project of its own and runs it from there.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(VANTORIX_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/recomp
    BINARY_DIR ${VANTORIX_HOST_TOOLS_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VANTORIX_HOST_TOOLS_DIR}/recomp ${VANTORIX_HOST_TOOLS_DIR}/cartridge_fix)
  set(VANTORIX_RECOMP ${VANTORIX_HOST_TOOLS_DIR}/recomp)
  set(VANTORIX_CARTRIDGE_FIX ${VANTORIX_HOST_TOOLS_DIR}/cartridge_fix)
  # The tools' files too, so that a rebuilt recomp generates the surfaces again.
  set(VANTORIX_HOST_TOOLS host_tools ${VANTORIX_RECOMP} ${VANTORIX_CARTRIDGE_FIX})
else()
  set(VANTORIX_RECOMP $<TARGET_FILE:recomp>)
  set(VANTORIX_CARTRIDGE_FIX $<TARGET_FILE:cartridge_fix>)
  set(VANTORIX_HOST_TOOLS recomp cartridge_fix)
endif()

# The files recomp writes for the list of generated surfaces (core/surfaces.def), named the way
# recomp names them.
function(vantorix_surface_outputs dir out_var)
  # A changed list configures again, so the outputs follow it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/include/core/surfaces.def)
  file(STRINGS ${CMAKE_SOURCE_DIR}/core/include/core/surfaces.def lines
       REGEX "^(REENTRY_PAGE|REENTRY_PAGE_FPS60|ROM_WIDE_PAGE|SURFACE_STEP|SURFACE_MEMBERSHIP)\\(")
  set(files)
  foreach(line IN LISTS lines)
    if(line MATCHES "^REENTRY_PAGE(_FPS60)?\\(([0-9A-F]+), ([0-9A-F]+)\\)")
      list(APPEND files ${dir}/reentry/shard_${CMAKE_MATCH_2}_${CMAKE_MATCH_3}.cpp)
    elseif(line MATCHES "^ROM_WIDE_PAGE\\(([0-9A-F]+), ([0-9A-F]+)\\)")
      list(APPEND files ${dir}/rom_wide/shard_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}.cpp)
    elseif(line MATCHES "^SURFACE_(STEP|MEMBERSHIP)\\(([a-z0-9_]+)")
      list(APPEND files ${dir}/steps/${CMAKE_MATCH_2}.cpp)
    endif()
  endforeach()
  list(APPEND files ${dir}/surface_sites.cpp ${dir}/cycle_table.cpp)
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# vantorix_cartridge(SFC SOURCE FILE CONFIG FILE [DEFINES NAME=VALUE...]): a synthetic cartridge
# assembled with ca65 (with the symbols defined) and ld65 beside SFC, its header contract and
# checksum fixed by cartridge_fix.
function(vantorix_cartridge sfc)
  cmake_parse_arguments(C "" "SOURCE;CONFIG" "DEFINES" ${ARGN})
  get_filename_component(dir ${sfc} DIRECTORY)
  get_filename_component(stem ${sfc} NAME_WE)
  set(defines)
  foreach(d IN LISTS C_DEFINES)
    list(APPEND defines -D ${d})
  endforeach()
  # The dependency file names the included files, so a changed include assembles it again.
  add_custom_command(
    OUTPUT ${dir}/${stem}.o
    COMMAND ${VANTORIX_CA65} -g ${defines} --create-dep ${dir}/${stem}.d -o ${dir}/${stem}.o ${C_SOURCE}
    DEPENDS ${C_SOURCE}
    DEPFILE ${dir}/${stem}.d
    VERBATIM)
  add_custom_command(
    OUTPUT ${dir}/${stem}.raw
    COMMAND ${VANTORIX_LD65} -C ${C_CONFIG} -o ${dir}/${stem}.raw ${dir}/${stem}.o
    DEPENDS ${dir}/${stem}.o ${C_CONFIG}
    VERBATIM)
  add_custom_command(
    OUTPUT ${sfc}
    COMMAND ${VANTORIX_CARTRIDGE_FIX} ${dir}/${stem}.raw ${sfc}
    DEPENDS ${dir}/${stem}.raw ${VANTORIX_HOST_TOOLS}
    VERBATIM)
endfunction()

# _vantorix_surface_batches(DIR SOURCES_VAR): replaces the page and step files in SOURCES_VAR by
# files that include a dozen of them each, written into DIR with paths relative to it. Most
# pages of a synthetic cartridge are fail-closed and tiny, and one compile for a dozen costs
# little more than one for each.
function(_vantorix_surface_batches dir sources_var)
  set(kept)
  set(batch "")
  set(count 0)
  set(index 0)
  set(batches)
  foreach(src IN LISTS ${sources_var})
    if(src MATCHES "/(reentry|rom_wide|steps)/[^/]+[.]cpp$")
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND batch "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
    else()
      list(APPEND kept ${src})
    endif()
    if(count EQUAL 12)
      file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "// One compile for these generated files.\n${batch}" @ONLY)
      list(APPEND batches ${dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "// One compile for these generated files.\n${batch}" @ONLY)
    list(APPEND batches ${dir}/batch_${index}.cpp)
  endif()
  set(${sources_var} ${batches} ${kept} PARENT_SCOPE)
endfunction()

# vantorix_surfaces(NAME OUTPUT_DIR DIR [IMAGE FILE [IMAGE_STAMP STAMP...]] MANIFESTS ... [HANDLERS SOURCES...]
#                   [CASE_LIST FILE] [EXCLUDE_FROM_ALL] [ONE_FILE_EACH])
# Runs recomp on the manifests (and on the image when given, again when its content stamp changes
# where one is given (vantorix_content_stamp), else when its time does; without an image every
# symbol is emitted fail-closed) and builds NAME, the library of the generated surfaces with their
# hand-written handlers, and NAME_digest, the digest that the surfaces accept. The trace of the
# re-entry surfaces is reported in DIR/trace-report.txt. The generated files are compiled in
# batches, or one by one with ONE_FILE_EACH (a translated game, whose pages are large).
function(vantorix_surfaces name)
  cmake_parse_arguments(S "EXCLUDE_FROM_ALL;ONE_FILE_EACH" "OUTPUT_DIR;IMAGE;CASE_LIST" "IMAGE_STAMP;MANIFESTS;HANDLERS"
                        ${ARGN})
  set(dir ${S_OUTPUT_DIR})
  vantorix_surface_outputs(${dir} sources)
  set(compiled ${sources})
  if(NOT S_ONE_FILE_EACH)
    _vantorix_surface_batches(${dir} compiled)
  endif()
  set(args --out ${dir} --trace-report ${dir}/trace-report.txt)
  set(depends ${VANTORIX_HOST_TOOLS} ${CMAKE_SOURCE_DIR}/core/include/core/surfaces.def ${S_MANIFESTS})
  set(byproducts ${sources} ${dir}/surface_sites.h ${dir}/accepted_digest.cpp ${dir}/trace-report.txt)
  if(S_IMAGE)
    list(APPEND args --image ${S_IMAGE})
    if(S_IMAGE_STAMP)
      list(APPEND depends ${S_IMAGE_STAMP})
    else()
      list(APPEND depends ${S_IMAGE})
    endif()
  endif()
  if(S_CASE_LIST)
    list(APPEND args --case-list ${S_CASE_LIST})
    list(APPEND byproducts ${S_CASE_LIST})
  endif()
  add_custom_command(
    OUTPUT ${dir}/recomp.stamp
    BYPRODUCTS ${byproducts}
    COMMAND ${VANTORIX_RECOMP} ${args} ${S_MANIFESTS}
    COMMAND ${CMAKE_COMMAND} -E touch ${dir}/recomp.stamp
    DEPENDS ${depends}
    COMMENT "recomp: ${name}"
    VERBATIM)
  add_custom_target(${name}_sources DEPENDS ${dir}/recomp.stamp)

  set(exclude)
  if(S_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${name} STATIC ${exclude} ${compiled} ${S_HANDLERS})
  if(VANTORIX_SANITIZE)
    # Under the sanitizers the generated pages compile unoptimised: about a third of the time at
    # -O1, with the same checks.
    set_source_files_properties(${compiled} TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
  add_dependencies(${name} ${name}_sources)
  target_include_directories(${name} PUBLIC ${dir} ${CMAKE_SOURCE_DIR}/recomp/runtime)
  target_link_libraries(${name} PUBLIC core)

  add_library(${name}_digest STATIC ${exclude} ${dir}/accepted_digest.cpp)
  add_dependencies(${name}_digest ${name}_sources)
  target_link_libraries(${name}_digest PUBLIC core)
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(${CMAKE_SOURCE_DIR}/recomp ${CMAKE_BINARY_DIR}/recomp)
endif()
