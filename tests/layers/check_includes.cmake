# Fails when a folder includes a header of a layer above it.
#   cmake -DSRC=<source root>/src -P check_includes.cmake
#
# Each rule: folder under src/, a regex of include paths it must not use.
cmake_minimum_required(VERSION 3.25)

set(rules
  "platform|^(app|core|battle|combat|ui|progression|screens|services|sdk|debug)/"  # no game code
  "platform|^platform/app/"  # the kernel never sees the app on top (checked outside platform/app/)
  "platform/audio|^platform/render/"
  "platform/render|^platform/gui/"
  "platform/sys|^platform/time/"
  "core|^(app|battle|combat|ui|progression|screens|services|sdk|debug)/"
  "battle|^app/" "combat|^app/" "ui|^app/" "progression|^app/" "screens|^app/" "services|^app/"
  "sdk|^app/" "debug|^app/"
  "sdk|^(battle|combat|ui|progression|screens|services|debug)/")  # the runtime: platform and core only
# Includes that are known and on their way out: "file|include". The content check reads the game
# screens' list of asset keys (data only).
set(allowed "core/ContentCheck.cpp|screens/ScreenAssets.h")

set(problems "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  list(JOIN parts "|" forbidden)
  if(NOT IS_DIRECTORY ${SRC}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp ${SRC}/${folder}/*.inc)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${SRC} ${f})
    if(folder STREQUAL "platform" AND forbidden STREQUAL "^platform/app/" AND rel MATCHES "^platform/app/")
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      set(pair "${rel}|${inc}")
      if(inc MATCHES "${forbidden}" AND NOT pair IN_LIST allowed)
        string(APPEND problems "  ${rel} includes \"${inc}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "headers included against the direction of the layers:\n${problems}")
endif()
