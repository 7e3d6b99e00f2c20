# The folders of the music data folder's checks (cmake -DFOLDER=PATH -P folders.cmake): empty/,
# other/ (a file of no set), partial/ (one file of the cues set), partials/ (one file of the vx2,
# the vx3 and the cues set) and cues/ (the whole cues set).
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/empty")
file(WRITE "${FOLDER}/other/readme.txt" "not a set\n")
file(WRITE "${FOLDER}/partial/cue-move.brr" "")
foreach(file vx2-base.xfer vx3-track0.xfer cue-move.brr)
  file(WRITE "${FOLDER}/partials/${file}" "")
endforeach()
foreach(cue move accept finish)
  file(WRITE "${FOLDER}/cues/cue-${cue}.brr" "")
endforeach()
