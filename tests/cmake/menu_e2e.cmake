# The way from the main menu into a battle, played by the real executable: headless with scripted
# taps, twice for a replay, in a real window steered by xdotool, and the menu's screenshots.
set(_nw_menu_env "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy")
set(_nw_menu_out ${CMAKE_BINARY_DIR}/e2e_menu)
foreach(mode run replay)
  set(_name e2e_menu_to_battle)
  if(mode STREQUAL "replay")
    set(_name e2e_menu_replay)
  endif()
  add_test(NAME ${_name}
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/menu_path.py $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets
            ${_nw_menu_out} ${mode})
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_nw_menu_env}" TIMEOUT 900)
endforeach()
add_test(NAME e2e_menu_shots
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/menu_path.py $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets
          ${_nw_menu_out} shots)
set_tests_properties(e2e_menu_shots PROPERTIES ENVIRONMENT "${_nw_menu_env}" TIMEOUT 600)
find_program(NW_MENU_XVFB_RUN xvfb-run)
find_program(NW_MENU_XDOTOOL xdotool)
if(NW_MENU_XVFB_RUN AND NW_MENU_XDOTOOL)
  add_test(NAME e2e_menu_to_battle_window
    COMMAND ${NW_MENU_XVFB_RUN} -a -s "-screen 0 2560x1440x24"
            python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/menu_path.py $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets
            ${_nw_menu_out} window)
  set_tests_properties(e2e_menu_to_battle_window PROPERTIES
    ENVIRONMENT "${_nw_menu_env};SDL_VIDEODRIVER=x11" TIMEOUT 900)
endif()
