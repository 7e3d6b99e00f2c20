# Compiles through ccache when the machine has it. Paths under the source folder enter neither
# the cache key nor the objects (base folder, prefix maps), so a clone in another folder reuses
# the objects of earlier builds; nothing in the result depends on the cache.
option(VANTORIX_CCACHE "Compile through ccache when it is installed" ON)
find_program(VANTORIX_CCACHE_PROGRAM ccache)
get_filename_component(VANTORIX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(VANTORIX_CCACHE AND VANTORIX_CCACHE_PROGRAM)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launch.in ${CMAKE_BINARY_DIR}/ccache-launch @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(VANTORIX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launch)
  set(CMAKE_C_COMPILER_LAUNCHER ${VANTORIX_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VANTORIX_COMPILER_LAUNCHER})
endif()
add_compile_options(-ffile-prefix-map=${VANTORIX_SOURCE_ROOT}/=)
