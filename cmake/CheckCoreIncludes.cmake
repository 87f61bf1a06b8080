# Fails when a file of the data core includes a header of Qt's GUI or widget
# modules: the core (platform, toolkit, records, weights, merge, batch) links
# Qt Core at most, so that the batch and the core's tests need no window.
#
#   cmake -DSOURCE_DIR=... -DGUI_INCLUDE_DIRS="a;b" -P CheckCoreIncludes.cmake

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

set(forbidden)
foreach(dir ${GUI_INCLUDE_DIRS})
  file(GLOB headers RELATIVE "${dir}" "${dir}/*")
  list(APPEND forbidden ${headers})
endforeach()
list(REMOVE_DUPLICATES forbidden)

set(found)
foreach(room platform toolkit records weights merge batch)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" header "${line}")
      if(header MATCHES "^Qt(Gui|Widgets|OpenGL|Svg)/" OR header IN_LIST forbidden)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        list(APPEND found "${shown}: <${header}>")
      endif()
    endforeach()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " listing)
  message(FATAL_ERROR "The data core includes GUI or widget headers:\n  ${listing}")
endif()
message(STATUS "The data core includes no GUI or widget header")
