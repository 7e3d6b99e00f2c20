# The input paths of the sound-driver proof tables and the music data, checked as the configure
# step starts: a path given for a driver's audio-RAM image must name a regular file (or a link to
# one), the music data path a folder, or the configure step stops naming the path. A relative
# path is taken from the build folder.
set(VANTORIX_DRIVER_A_ARAM "" CACHE FILEPATH "Audio-RAM image holding driver A as the game uploads it")
set(VANTORIX_DRIVER_B_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX2 engine (driver B)")
set(VANTORIX_DRIVER_C_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX3 engine (driver C)")

include(${CMAKE_CURRENT_LIST_DIR}/InputPaths.cmake)
vantorix_require_input(VANTORIX_DRIVER_A_ARAM "the audio-RAM image of sound driver A")
vantorix_require_input(VANTORIX_DRIVER_B_ARAM "the audio-RAM image of sound driver B")
vantorix_require_input(VANTORIX_DRIVER_C_ARAM "the audio-RAM image of sound driver C")
vantorix_require_input(VANTORIX_MUSIC_DATA "the folder of the music data sets" FOLDER)
