# A whole battle played by the real executable: the first map won and the way back to the main
# menu, a lost run, the win replayed, the battle's screenshots, and the win in a real window.
set(_nw_battle_env "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy")
set(_nw_battle_out ${CMAKE_BINARY_DIR}/e2e_battle)
set(_nw_battle_py ${CMAKE_CURRENT_SOURCE_DIR}/e2e/battle_path.py)
foreach(mode run loss replay shots)
  set(_name e2e_battle_${mode})
  add_test(NAME ${_name}
    COMMAND python3 ${_nw_battle_py} $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets ${_nw_battle_out}/${mode} ${mode})
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "${_nw_battle_env}" TIMEOUT 1800)
endforeach()
find_program(NW_BATTLE_XVFB_RUN xvfb-run)
find_program(NW_BATTLE_XDOTOOL xdotool)
if(NW_BATTLE_XVFB_RUN AND NW_BATTLE_XDOTOOL)
  add_test(NAME e2e_battle_run_window
    COMMAND ${NW_BATTLE_XVFB_RUN} -a -s "-screen 0 2560x1440x24"
            python3 ${_nw_battle_py} $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets ${_nw_battle_out}/window window)
  set_tests_properties(e2e_battle_run_window PROPERTIES
    ENVIRONMENT "${_nw_battle_env};SDL_VIDEODRIVER=x11" TIMEOUT 1800)
endif()
