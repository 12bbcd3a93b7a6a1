# SPDX-License-Identifier: GPL-3.0-or-later
# reelcrate_layer(<target> SOURCES <files>... [PUBLIC <deps>...] [PRIVATE <deps>...])
#
# One layer of src/package: a static library of the folder it is declared in. Its
# headers are included as "<folder>/<file>.h", and only by targets that link it: the
# include root handed on holds this one folder (a link to it), so an include of a
# layer that is not linked does not build.
function(reelcrate_layer target)
  cmake_parse_arguments(LAYER "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} STATIC ${LAYER_SOURCES})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  file(REMOVE ${root}/${folder})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  if(LAYER_PUBLIC)
    target_link_libraries(${target} PUBLIC ${LAYER_PUBLIC})
  endif()
  if(LAYER_PRIVATE)
    target_link_libraries(${target} PRIVATE ${LAYER_PRIVATE})
  endif()
endfunction()
