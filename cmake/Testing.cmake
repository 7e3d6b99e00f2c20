# GoogleTest from the distribution's sources, compiled with this build's compiler and flags.
enable_testing()
set(VANTORIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${VANTORIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

if(NOT CMAKE_CROSSCOMPILING AND VANTORIX_BENCHMARKS)
  find_package(benchmark QUIET)
endif()

# vantorix_test(NAME [SERIAL] [WINE] [EACH_CASE] [LEVELS] SOURCES ... LIBS ... [RUNTIME ...]): one
# test executable, one CTest test that runs all its cases in one process (EACH_CASE: each case is
# a CTest test in a process of its own, for cases that leave their process changed). RUNTIME: the
# libraries linked as one group with core (vantorix_link_runtime). SERIAL: it runs alone (windows
# that need the foreground or read pixels from the screen). LEVELS: it holds tests of vector
# paths by instruction-set level (testing/vector_level.h); each of their Level/ cases is a CTest
# test of its own, so that the log shows each level passed or skipped.
#   - The Windows build runs what it changes under Wine: the tests of launcher/ and platform/,
#     and those marked WINE (a small set that shows the rest behaves the same under mingw),
#     labelled `wine`; the target `wine_tests` builds them. Other test programs are defined
#     there but neither built nor run.
#     Each needs the fixture `wine_audio` (launcher/tests): the prefix's audio devices are
#     enumerated once, alone, before any test runs.
#   - Under the sanitizers the test sources take AddressSanitizer only (quick to compile); the
#     code they test keeps both sanitizers.
add_custom_target(wine_tests)
function(vantorix_test name)
  cmake_parse_arguments(T "SERIAL;WINE;EACH_CASE;LEVELS" "" "SOURCES;LIBS;RUNTIME" ${ARGN})
  set(run ON)
  set(labels)
  if(CMAKE_CROSSCOMPILING)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT T_WINE AND NOT folder MATCHES "^(launcher|platform)(/|$)")
      set(run OFF)
    endif()
    set(labels LABELS wine FIXTURES_REQUIRED wine_audio)
  endif()
  if(run)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(DEFINED T_RUNTIME)
    vantorix_link_runtime(${name} ${T_RUNTIME})
  endif()
  if(VANTORIX_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -fno-sanitize=undefined)
  endif()
  if(T_LEVELS)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testing/include)
  endif()
  if(NOT run)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_dependencies(wine_tests ${name})
  endif()
  set(serial RUN_SERIAL FALSE)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(T_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES ${labels} ${serial})
  else()
    # Only the failures are printed.
    set(filter)
    if(T_LEVELS)
      set(filter --gtest_filter=-Level/*)
      gtest_discover_tests(${name} TEST_FILTER Level/* DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                           PROPERTIES ${labels} ${serial})
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${filter})
    set_tests_properties(${name} PROPERTIES ${labels} TIMEOUT 1200 ${serial})
  endif()
endfunction()

# vantorix_benchmark(NAME [PINNED] SOURCES ... LIBS ... [RUNTIME ...]): a Google Benchmark
# executable (native build only). PINNED: its benchmarks check what their first run produced
# against values pinned from the general paths (testing/bench_pinned.h); the CTest test
# NAME_pins runs each of them once, with a tiny minimum time, and fails on any error. The
# sanitize build (the test command's) builds only these, for that test.
function(vantorix_benchmark name)
  cmake_parse_arguments(B "PINNED" "" "SOURCES;LIBS;RUNTIME" ${ARGN})
  if(NOT TARGET benchmark::benchmark OR (VANTORIX_SANITIZE AND NOT B_PINNED))
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VANTORIX_BENCHMARKS ${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(DEFINED B_RUNTIME)
    vantorix_link_runtime(${name} ${B_RUNTIME})
  endif()
  if(B_PINNED)
    add_test(NAME ${name}_pins COMMAND ${name} --benchmark_min_time=0.000001)
    set_tests_properties(${name}_pins PROPERTIES FAIL_REGULAR_EXPRESSION "ERROR OCCURRED" TIMEOUT 600)
  endif()
endfunction()

# Writes build/benchmarks.txt: the path of every benchmark executable of the build, one a line,
# for scripts/bench.sh.
function(vantorix_benchmark_list)
  get_property(names GLOBAL PROPERTY VANTORIX_BENCHMARKS)
  set(text "")
  foreach(name IN LISTS names)
    string(APPEND text "$<TARGET_FILE:${name}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${text}")
endfunction()
