# Screenshots of the screen tests go to the build tree.
if(TARGET ui_tests)
  target_compile_definitions(ui_tests PRIVATE NW_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()
