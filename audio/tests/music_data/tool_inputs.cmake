# The folder of the music_data_embed refusal tests (cmake -P): every set written into FOLDER by
# GENERATOR (run through EMULATOR, which may be empty), then one file of three sets replaced:
# vx2-aram.bin by a folder and, with POSIX=1, vx3-aram.bin by a named pipe and cue-move.brr by a
# link to /dev/zero.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${FOLDER}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed with ${status}")
endif()
file(REMOVE "${FOLDER}/vx2-aram.bin" "${FOLDER}/vx3-aram.bin" "${FOLDER}/cue-move.brr")
file(MAKE_DIRECTORY "${FOLDER}/vx2-aram.bin")
if(POSIX)
  execute_process(COMMAND mkfifo "${FOLDER}/vx3-aram.bin" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mkfifo failed with ${status}")
  endif()
  file(CREATE_LINK /dev/zero "${FOLDER}/cue-move.brr" SYMBOLIC)
endif()
