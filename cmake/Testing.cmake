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

# vantorix_test(NAME [SERIAL] SOURCES ... LIBS ... [RUNTIME ...]): one test executable; each case
# is its own CTest test. RUNTIME: the libraries linked as one group with core
# (vantorix_link_runtime). SERIAL: the cases run alone (windows that need the foreground or
# read pixels from the screen).
function(vantorix_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;RUNTIME" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(DEFINED T_RUNTIME)
    vantorix_link_runtime(${name} ${T_RUNTIME})
  endif()
  set(serial RUN_SERIAL FALSE)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES ENVIRONMENT "WINEDEBUG=-all" ${serial})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${serial})
  endif()
endfunction()

# vantorix_benchmark(NAME SOURCES ... LIBS ... [RUNTIME ...]): a Google Benchmark executable
# (native build only).
function(vantorix_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;RUNTIME" ${ARGN})
  if(TARGET benchmark::benchmark)
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    if(DEFINED B_RUNTIME)
      vantorix_link_runtime(${name} ${B_RUNTIME})
    endif()
  endif()
endfunction()
