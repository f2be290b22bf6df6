# Thirty minutes of battle headless on the longest level with the hero walking in circles: no
# error line, no pause left set, and resident memory at the start of the last run within 10 % of
# the second's. About fifteen minutes on the debug build with sanitizers.
add_test(NAME e2e_battle_soak
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/battle_soak.py $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets
          ${CMAKE_BINARY_DIR}/e2e_battle_soak 30)
set_tests_properties(e2e_battle_soak PROPERTIES
  ENVIRONMENT "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy"
  TIMEOUT 1800)
