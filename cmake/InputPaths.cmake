# Checks of the paths given for the build's input files and folders.
# vantorix_input_fault(VAR PATH [FOLDER] [SIZE BYTES]): why PATH cannot serve as an input file of
# BYTES bytes (or, with FOLDER, as an input folder), in VAR; empty when it can.
function(vantorix_input_fault var path)
  cmake_parse_arguments(ARG "FOLDER" "SIZE" "" ${ARGN})
  set(fault "")
  if(NOT EXISTS "${path}")
    set(fault "does not exist")
  elseif(ARG_FOLDER)
    if(NOT IS_DIRECTORY "${path}")
      set(fault "is not a folder")
    endif()
  elseif(IS_DIRECTORY "${path}")
    set(fault "is a folder, not a regular file")
  elseif(CMAKE_HOST_UNIX)
    execute_process(COMMAND test -f "${path}" RESULT_VARIABLE not_regular)
    if(NOT not_regular EQUAL 0)
      set(fault "is not a regular file")
    endif()
  endif()
  if(NOT fault AND DEFINED ARG_SIZE)
    file(SIZE "${path}" size)
    if(NOT size EQUAL ARG_SIZE)
      set(fault "holds ${size} bytes, not ${ARG_SIZE}")
    endif()
  endif()
  set(${var} "${fault}" PARENT_SCOPE)
endfunction()

# The folder that cmake was started in: where the command was typed, which a relative input path
# is taken from (as cmake takes a relative -DNAME=PATH of a path variable).
function(vantorix_start_folder var)
  set(folder "${CMAKE_BINARY_DIR}")
  if(CMAKE_HOST_UNIX)
    execute_process(COMMAND pwd OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(${var} "${folder}" PARENT_SCOPE)
endfunction()

# vantorix_require_input(VAR WHAT [FOLDER] [SIZE BYTES]): when VAR holds a path, makes it absolute
# (from the folder that cmake was started in) and stops the configure step with one line that
# names it if it cannot serve as WHAT.
function(vantorix_require_input var what)
  if("${${var}}" STREQUAL "")
    return()
  endif()
  vantorix_start_folder(start)
  get_filename_component(path "${${var}}" ABSOLUTE BASE_DIR "${start}")
  vantorix_input_fault(fault "${path}" ${ARGN})
  if(fault)
    message(FATAL_ERROR "${var}: ${path} ${fault} (${what})")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
