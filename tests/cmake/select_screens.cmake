# Screenshots of the level and hero screens go to the build tree.
if(TARGET screens_tests)
  target_compile_definitions(screens_tests PRIVATE NW_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()
