# The HUD in a real window under an X server of its own, steered by real X input from xdotool.
find_program(NW_XVFB_RUN xvfb-run)
find_program(NW_XDOTOOL xdotool)
if(NW_XVFB_RUN AND NW_XDOTOOL AND TARGET e2e_tests)
  add_test(NAME e2e_hud_window_input
    COMMAND ${NW_XVFB_RUN} -a -s "-screen 0 2560x1440x24"
            $<TARGET_FILE:e2e_tests> --gtest_filter=Sizes/HudWindowInput.*)
  set_tests_properties(e2e_hud_window_input PROPERTIES
    ENVIRONMENT "NW_HUD_WINDOW=1;SDL_VIDEODRIVER=x11;SDL_AUDIODRIVER=dummy;${NW_LSAN_ENV}"
    TIMEOUT 300)
endif()
