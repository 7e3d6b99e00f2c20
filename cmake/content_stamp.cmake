# The step of vantorix_content_stamp (cmake/InputPaths.cmake), at every build:
#   cmake -DINPUT=FILE -DSTAMP=FILE -DNAME=VARIABLE "-DWHAT=TEXT" [-DSIZE=BYTES [-DHEADER=BYTES]]
#         -P content_stamp.cmake
# writes INPUT's SHA-256 to STAMP only when STAMP holds another, so that the steps that depend on
# STAMP run again exactly when INPUT's bytes change. An input gone since the configure step, or
# one of another size than SIZE (a copier header of HEADER bytes told), stops the build with the
# configure step's line ("NAME: FILE does not exist (WHAT)", "NAME: FILE holds N bytes, not
# SIZE (WHAT)") before a byte of it is read.
include(${CMAKE_CURRENT_LIST_DIR}/InputPaths.cmake)
set(size)
if(SIZE)
  set(size SIZE ${SIZE})
  if(HEADER)
    list(APPEND size COPIER_HEADER ${HEADER})
  endif()
endif()
vantorix_input_fault(fault "${INPUT}" ${size})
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
