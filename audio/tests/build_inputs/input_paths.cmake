# The checks of the build's input paths (cmake/InputPaths.cmake) as tests (cmake -P).
#   -DSETUP=FOLDER: writes the inputs under FOLDER: a regular file of 6 bytes, one of 16, a link
#     to the first, a folder, a link to nothing and, with POSIX=1, a named pipe and a link to
#     /dev/zero
#   -DINPUT=PATH [-DFOLDER=1] [-DSIZE=BYTES [-DHEADER=BYTES]]: checks PATH as an input file (of
#     BYTES bytes, a copier header of HEADER bytes told) or folder and prints "accepted: PATH" with
#     the path made absolute
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/InputPaths.cmake)
if(SETUP)
  file(REMOVE_RECURSE "${SETUP}")
  file(MAKE_DIRECTORY "${SETUP}/folder")
  file(WRITE "${SETUP}/file.bin" "driver")
  file(WRITE "${SETUP}/sized.bin" "sixteen bytes!!\n")
  file(CREATE_LINK "${SETUP}/file.bin" "${SETUP}/link.bin" SYMBOLIC)
  file(CREATE_LINK "${SETUP}/nothing.bin" "${SETUP}/dangling.bin" SYMBOLIC)
  if(POSIX)
    execute_process(COMMAND mkfifo "${SETUP}/pipe.bin" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "mkfifo failed with ${status}")
    endif()
    file(CREATE_LINK /dev/zero "${SETUP}/device.bin" SYMBOLIC)
  endif()
  return()
endif()
set(VANTORIX_TEST_INPUT "${INPUT}")
set(size)
if(SIZE)
  set(size SIZE ${SIZE})
endif()
if(HEADER)
  list(APPEND size COPIER_HEADER ${HEADER})
endif()
if(FOLDER)
  vantorix_require_input(VANTORIX_TEST_INPUT "a test folder" FOLDER)
else()
  vantorix_require_input(VANTORIX_TEST_INPUT "a test file" ${size})
endif()
message("accepted: ${VANTORIX_TEST_INPUT}")
