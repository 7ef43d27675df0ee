# Fails configuration when one of the given targets links, directly or through
# another of our targets, a Qt GUI, Widgets or WebEngine module.
function(qr_collect_links target out)
  set(seen ${${out}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    get_target_property(libs ${target} LINK_LIBRARIES)
    get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs ilibs)
      if(lib AND NOT lib MATCHES "-NOTFOUND$" AND NOT lib MATCHES "^\\$<")
        qr_collect_links(${lib} seen)
      endif()
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails configuration when one of `targets` links a library matching `pattern`.
function(qr_forbid_links pattern reason)
  foreach(target IN LISTS ARGN)
    set(all "")
    if(qr_direct_links_only)
      get_target_property(libs ${target} LINK_LIBRARIES)
      get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
      set(all ${libs} ${ilibs})
    else()
      qr_collect_links(${target} all)
    endif()
    foreach(lib IN LISTS all)
      if(lib MATCHES "${pattern}")
        message(FATAL_ERROR "${target} links ${lib}: ${reason}")
      endif()
    endforeach()
  endforeach()
endfunction()

function(qr_forbid_gui_links)
  qr_forbid_links("^Qt6?::(Gui|Widgets|WebEngine.*|OpenGL.*|Quick.*)$"
    "the device and core layers must not use GUI modules" ${ARGN})
endfunction()

# Fails configuration when one of the given targets links, directly or through
# another of our targets, the browser engine or the QML modules it brings.
function(qr_forbid_engine_links)
  qr_forbid_links("^Qt6?::(WebEngine.*|Quick.*|Qml.*)$"
    "only the web view helper links the browser engine" ${ARGN})
endfunction()

# Every target made in `dir` and the folders below it.
function(qr_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qr_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# As qr_forbid_links, for what each target names itself (not through another
# target).
function(qr_forbid_direct_links)
  set(qr_direct_links_only ON)
  qr_forbid_links(${ARGN})
endfunction()

# The folders link one way, as they include: device < core < cloud < ui < app.
# No target of a folder links one made in a folder above it, and the screens
# take their timers from the device base, not from the network engine, which
# only the core's agent drives.
function(qr_check_layer_links)
  foreach(folder device core cloud ui app)
    qr_targets_under(${PROJECT_SOURCE_DIR}/${folder} ${folder}_targets)
  endforeach()
  set(layers device core cloud ui app)
  foreach(index RANGE 3)
    list(GET layers ${index} layer)
    math(EXPR next "${index} + 1")
    list(SUBLIST layers ${next} -1 above)
    set(above_targets "")
    foreach(folder IN LISTS above)
      list(APPEND above_targets ${${folder}_targets})
    endforeach()
    if(above_targets)
      list(JOIN above_targets "|" alternatives)
      list(JOIN above ", " above_text)
      qr_forbid_links("^(${alternatives})$" "${layer} is below ${above_text}" ${${layer}_targets})
    endif()
  endforeach()
  qr_forbid_direct_links("^qr_engine$" "the screens reach the device through the core"
    ${ui_targets})
endfunction()
