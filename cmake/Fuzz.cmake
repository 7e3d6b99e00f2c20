# Fuzz targets. Each is a function `int fuzz_NAME(const uint8_t* data, size_t size)` in its
# reader's tests folder with a committed seed corpus (tests/fuzz/corpus/NAME); under libFuzzer
# (VANTORIX_LIBFUZZER) its source may define LLVMFuzzerCustomMutator.
#
# vantorix_fuzz(NAME SOURCES ... [LIBS ...] [RUNTIME ...]):
#   - native builds: `fuzz_replay_NAME` replays the corpus as the CTest test fuzz_replay.NAME;
#   - with VANTORIX_FUZZ (the `fuzz` preset, clang): `fuzz_NAME` is a libFuzzer binary under
#     AddressSanitizer and UndefinedBehaviorSanitizer (scripts/fuzz.sh runs it), and
#     `fuzz_targets` builds them all.
option(VANTORIX_FUZZ "Build the libFuzzer binaries (clang only) instead of the tests" OFF)

if(VANTORIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTORIX_FUZZ needs clang (the fuzz preset).")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined
                      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz-coverage-ignore.txt)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
endif()

function(vantorix_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;RUNTIME" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(NOT IS_DIRECTORY ${tests})
    set(tests ${CMAKE_CURRENT_SOURCE_DIR})  # called from the tests folder itself
  endif()
  set(corpus ${tests}/fuzz/corpus/${name})
  if(VANTORIX_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testing/fuzz/libfuzzer_main.cpp)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${exe} PRIVATE VANTORIX_LIBFUZZER=1)  # a target may give its own mutation
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(fuzz_targets ${exe})
  else()
    set(exe fuzz_replay_${name})
    add_executable(${exe} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testing/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${corpus})
  endif()
  target_compile_definitions(${exe} PRIVATE VANTORIX_FUZZ_ENTRY=fuzz_${name})
  target_include_directories(${exe} PRIVATE ${tests})
  target_link_libraries(${exe} PRIVATE ${F_LIBS})
  if(DEFINED F_RUNTIME)
    vantorix_link_runtime(${exe} ${F_RUNTIME})
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTORIX_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY VANTORIX_FUZZ_CORPUS_${name} ${corpus})
endfunction()

# Writes build/fuzz-targets.txt: one "NAME CORPUS" line per target, for scripts/fuzz.sh.
function(vantorix_fuzz_list)
  get_property(names GLOBAL PROPERTY VANTORIX_FUZZ_TARGETS)
  set(text "")
  foreach(name IN LISTS names)
    get_property(corpus GLOBAL PROPERTY VANTORIX_FUZZ_CORPUS_${name})
    string(APPEND text "${name} ${corpus}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}")
endfunction()
