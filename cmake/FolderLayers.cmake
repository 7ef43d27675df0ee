# The folders from the bottom up, at two levels. A file includes from its own
# folder and the folders before it only, so the arrows between them run one
# way. At the top: the core knows nothing of the cloud, the cloud nothing of
# the screens, and only the program (app) puts them together. Within device:
# the protocol knows nothing of the devices, the devices nothing of the engine.
# The screens reach the device only through the core's records: nothing in ui
# includes the engine or the protocol.
# Run as a test: cmake -DROOT=<source dir> -P FolderLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(top_layers device core cloud ui app)
set(device_layers base log protocol showmap model remote engine)
set(ui_forbidden device/engine device/protocol)

if(NOT ROOT)
  message(FATAL_ERROR "ROOT must name the source directory")
endif()

set(failures "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}/device" "${ROOT}/device/*")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${ROOT}/device/${folder}" AND NOT folder IN_LIST device_layers)
    list(APPEND failures "device/${folder}: a folder without a place in the layer list")
  endif()
endforeach()

# Appends to `failures` every include of a file under `parent` (the source
# directory when empty) that names a folder of `parent` later in `layers` or
# outside them.
function(qr_check_layers parent layers)
  if(parent)
    set(base "${ROOT}/${parent}")
    set(prefix "${parent}/")
  else()
    set(base "${ROOT}")
    set(prefix "")
  endif()
  set(below "")
  foreach(layer IN LISTS layers)
    list(APPEND below ${layer})
    file(GLOB_RECURSE sources "${base}/${layer}/*.hpp" "${base}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix}[^/\"]+/")
      foreach(line IN LISTS includes)
        string(REGEX MATCH "\"${prefix}([^/\"]+)/" match "${line}")
        if(IS_DIRECTORY "${base}/${CMAKE_MATCH_1}" AND NOT CMAKE_MATCH_1 IN_LIST below)
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          list(APPEND failures "${name}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

qr_check_layers("" "${top_layers}")
qr_check_layers(device "${device_layers}")

file(GLOB_RECURSE ui_sources "${ROOT}/ui/*.hpp" "${ROOT}/ui/*.cpp")
foreach(source IN LISTS ui_sources)
  foreach(folder IN LISTS ui_forbidden)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${folder}/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH name "${ROOT}" "${source}")
      list(APPEND failures "${name}: ${line} (the screens reach the device through core)")
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN top_layers " < " top_text)
  list(JOIN device_layers " < " device_text)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes against the layers (${top_text}; device: ${device_text}):\n  ${text}")
endif()
