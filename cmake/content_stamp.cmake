# The step of vantorix_content_stamp (cmake/InputPaths.cmake), at every build:
#   cmake -DINPUT=FILE -DSTAMP=FILE -DNAME=VARIABLE "-DWHAT=TEXT" -P content_stamp.cmake
# writes INPUT's SHA-256 to STAMP only when STAMP holds another, so that the steps that depend on
# STAMP run again exactly when INPUT's bytes change. An input gone since the configure step stops
# the build with the configure step's line ("NAME: FILE does not exist (WHAT)").
include(${CMAKE_CURRENT_LIST_DIR}/InputPaths.cmake)
vantorix_input_fault(fault "${INPUT}")
if(fault)
  message(FATAL_ERROR "${NAME}: ${INPUT} ${fault} (${WHAT})")
endif()
file(SHA256 "${INPUT}" digest)
set(held "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" held)
endif()
if(NOT held STREQUAL "${digest}\n")
  file(WRITE "${STAMP}" "${digest}\n")
endif()
