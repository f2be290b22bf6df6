# The real backends: a window under Xvfb (sprite read-back, ImGui label) and SDL2_mixer on the
# dummy audio driver.
if(TARGET platform_tests)
  set(_nw_san "${NW_LSAN_ENV}")
  find_program(XVFB_SERVER Xvfb)
  if(XVFB_SERVER)
    # A server of its own (tests/e2e/xvfb.sh), so parallel ctest runs never share a display.
    add_test(NAME platform_window_backend
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/xvfb.sh $<TARGET_FILE:platform_tests> --gtest_filter=WindowBackend.*)
    set_tests_properties(platform_window_backend PROPERTIES
      ENVIRONMENT "NW_WINDOW_TEST=1;SDL_VIDEODRIVER=x11;SDL_AUDIODRIVER=dummy;${_nw_san}"
      TIMEOUT 120)
  endif()
  add_test(NAME platform_mixer_backend COMMAND $<TARGET_FILE:platform_tests> --gtest_filter=MixerBackend.*)
  set_tests_properties(platform_mixer_backend PROPERTIES
    ENVIRONMENT "NW_MIXER_TEST=1;SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;${_nw_san}"
    TIMEOUT 120)
endif()
