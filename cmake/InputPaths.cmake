# Checks of the paths given for the build's input files and folders, and their content stamps.
set(_vantorix_input_paths_dir ${CMAKE_CURRENT_LIST_DIR})

# 524288 as "524,288", in VAR.
function(_vantorix_grouped var n)
  set(text "")
  while(n GREATER_EQUAL 1000)
    math(EXPR low "${n} % 1000")
    math(EXPR n "${n} / 1000")
    string(LENGTH "${low}" digits)
    if(digits EQUAL 1)
      set(low "00${low}")
    elseif(digits EQUAL 2)
      set(low "0${low}")
    endif()
    set(text ",${low}${text}")
  endwhile()
  set(${var} "${n}${text}" PARENT_SCOPE)
endfunction()

# vantorix_input_fault(VAR PATH [FOLDER] [SIZE BYTES [COPIER_HEADER BYTES]]): why PATH cannot serve
# as an input file of BYTES bytes (or, with FOLDER, as an input folder), in VAR; empty when it can.
# A file longer by COPIER_HEADER bytes is said to hold a copier header, as the translator says.
function(vantorix_input_fault var path)
  cmake_parse_arguments(ARG "FOLDER" "SIZE;COPIER_HEADER" "" ${ARGN})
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
    set(headered -1)
    if(DEFINED ARG_COPIER_HEADER)
      math(EXPR headered "${ARG_SIZE} + ${ARG_COPIER_HEADER}")
    endif()
    if(size EQUAL headered)
      _vantorix_grouped(held ${size})
      _vantorix_grouped(exact ${ARG_SIZE})
      string(CONCAT fault "holds ${held} bytes, ${ARG_COPIER_HEADER} more than the image, as a copier header adds: "
                          "the image is exactly ${exact} bytes, without one")
    elseif(NOT size EQUAL ARG_SIZE)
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

# vantorix_require_input(VAR WHAT [FOLDER] [SIZE BYTES [COPIER_HEADER BYTES]]): when VAR holds a path, makes it absolute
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

# vantorix_content_stamp(VAR TARGET PATH NAME WHAT [SIZE BYTES [COPIER_HEADER BYTES]]): a file that
# holds the SHA-256 of the input at PATH (the variable NAME, WHAT it is), which the target TARGET
# rewrites at every build only when PATH's bytes changed; VAR gets the target and the file, for
# the DEPENDS of the steps that read PATH in place of PATH itself. Such a step then runs again
# when the bytes change, whatever the file's time says (a copy that keeps an older time, a
# restore), and not for a time alone. A file put at PATH since the configure step that is not of
# SIZE bytes is refused as the configure step refuses it, unread.
function(vantorix_content_stamp var target path name what)
  cmake_parse_arguments(ARG "" "SIZE;COPIER_HEADER" "" ${ARGN})
  set(stamp "${CMAKE_BINARY_DIR}/generated/${target}.sha256")
  add_custom_target(${target}
    BYPRODUCTS "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DINPUT=${path}" "-DSTAMP=${stamp}" "-DNAME=${name}" "-DWHAT=${what}"
            "-DSIZE=${ARG_SIZE}" "-DHEADER=${ARG_COPIER_HEADER}"
            -P ${_vantorix_input_paths_dir}/content_stamp.cmake
    COMMENT "The SHA-256 of ${what}"
    VERBATIM)
  set(${var} ${target} "${stamp}" PARENT_SCOPE)
endfunction()
