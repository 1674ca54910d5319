# Installs the desktop component into a fresh prefix and checks what lands there: the entry
# and three square PNG icons of the right sizes.
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component desktop --prefix ${PREFIX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()

set(entry ${PREFIX}/share/applications/org.tallowin.Tallowin.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "missing ${entry}")
endif()
file(STRINGS ${entry} icon_line REGEX "^Icon=")
file(STRINGS ${entry} exec_line REGEX "^Exec=")
if(NOT icon_line STREQUAL "Icon=tallowin" OR NOT exec_line STREQUAL "Exec=tallowin")
  message(FATAL_ERROR "entry names '${icon_line}' and '${exec_line}'")
endif()

foreach(size 16 32 48)
  set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tallowin.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "missing ${png}")
  endif()
  # PNG header: width and height are the big-endian words at bytes 16 and 20.
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING ${header} 0 16 signature)
  string(SUBSTRING ${header} 32 8 width)
  string(SUBSTRING ${header} 40 8 height)
  math(EXPR width_value "0x${width}")
  math(EXPR height_value "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width_value EQUAL size
     OR NOT height_value EQUAL size)
    message(FATAL_ERROR "${png}: not a ${size}x${size} PNG (${header})")
  endif()
endforeach()
