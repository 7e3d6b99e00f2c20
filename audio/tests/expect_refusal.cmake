# A tool's refusal as a test (cmake -P): runs the command given after "--" and passes only when it
# exits with status 1 and its output (standard output and error together, each run of white
# space read as one space) matches EXPECT, a regular expression. A crash, a hang cut off by the
# test's timeout, success or another status fails.
#   cmake -DEXPECT=REGEX -P expect_refusal.cmake -- COMMAND [ARG...]   (no argument may hold a ";")
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command OR NOT DEFINED EXPECT)
  message(FATAL_ERROR "usage: cmake -DEXPECT=REGEX -P expect_refusal.cmake -- COMMAND [ARG...]")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "exit status ${status}, not 1; output:\n${output}")
endif()
# Each run of white space counts as one space, so that a message that CMake wrapped matches.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(NOT flat MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match \"${EXPECT}\":\n${output}")
endif()
message("refused as expected: ${output}")
