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
    qr_collect_links(${target} all)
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
