# The device folders from the bottom up. A file includes from its own folder
# and the folders before it only, so the arrows between them run one way: the
# protocol knows nothing of the devices, the devices nothing of the engine.
# Run as a test: cmake -DROOT=<source dir> -P FolderLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(layers base log protocol showmap model remote engine)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT must name the source directory")
endif()

set(failures "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}/device" "${ROOT}/device/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${ROOT}/device/${folder}" AND NOT folder IN_LIST layers)
    list(APPEND failures "device/${folder}: a folder without a place in the layer list")
  endif()
endforeach()

set(below "")
foreach(layer IN LISTS layers)
  list(APPEND below ${layer})
  file(GLOB_RECURSE sources "${ROOT}/device/${layer}/*.hpp" "${ROOT}/device/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"device/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"device/([^/\"]+)/" match "${line}")
      if(NOT CMAKE_MATCH_1 IN_LIST below)
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN layers " < " layers_text)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes against the device layers (${layers_text}):\n  ${text}")
endif()
