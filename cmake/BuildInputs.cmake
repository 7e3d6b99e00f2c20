# The input paths of the build, checked as the configure step starts: the cartridge image and a
# driver's audio-RAM image must name a regular file (or a link to one) of their size, the music
# data path a folder, or the configure step stops with one line that names the path and what is
# wrong. A relative path is taken from the folder where cmake was started.
set(VANTORIX_DRIVER_A_ARAM "" CACHE FILEPATH "Audio-RAM image holding driver A as the game uploads it")
set(VANTORIX_DRIVER_B_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX2 engine (driver B)")
set(VANTORIX_DRIVER_C_ARAM "" CACHE FILEPATH "Initial audio-RAM image of the VX3 engine (driver C)")

include(${CMAKE_CURRENT_LIST_DIR}/InputPaths.cmake)
set(_vantorix_image_size SIZE 524288 COPIER_HEADER 512)
vantorix_require_input(VANTORIX_ROM "the cartridge image" ${_vantorix_image_size})
vantorix_require_input(VANTORIX_DRIVER_A_ARAM "the audio-RAM image of sound driver A" SIZE 65536)
vantorix_require_input(VANTORIX_DRIVER_B_ARAM "the audio-RAM image of sound driver B" SIZE 65536)
vantorix_require_input(VANTORIX_DRIVER_C_ARAM "the audio-RAM image of sound driver C" SIZE 65536)
vantorix_require_input(VANTORIX_MUSIC_DATA "the folder of the music data sets" FOLDER)

# The image's content stamp: the translation and driver A's extraction follow the image's bytes,
# and a file of another size put at the path since is refused unread, as here.
set(VANTORIX_ROM_STAMP)
if(VANTORIX_ROM)
  vantorix_content_stamp(VANTORIX_ROM_STAMP cartridge_image_stamp "${VANTORIX_ROM}" VANTORIX_ROM "the cartridge image"
                         ${_vantorix_image_size})
endif()
