# End-to-end boots of the real executable: from the bundles and from the loose files.
set(_nw_e2e_env "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy")
foreach(mode bundle loose)
  add_test(NAME e2e_boot_${mode} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/boot.sh $<TARGET_FILE:nightwave> ${mode})
  set_tests_properties(e2e_boot_${mode} PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 300)
endforeach()
add_test(NAME e2e_headless_screenshot
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/headless_shot.sh $<TARGET_FILE:nightwave>)
set_tests_properties(e2e_headless_screenshot PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 120)
add_test(NAME e2e_bad_flag COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/bad_flags.sh $<TARGET_FILE:nightwave>)
set_tests_properties(e2e_bad_flag PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 60)
add_test(NAME e2e_check_content COMMAND $<TARGET_FILE:nightwave> --check-content ${CMAKE_SOURCE_DIR}/assets)
foreach(variant portrait nochannel nolanguage)
  add_test(NAME e2e_boot_${variant}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/boot_variants.sh $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets ${variant})
  set_tests_properties(e2e_boot_${variant} PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 300)
endforeach()
add_test(NAME e2e_headless_screenshots
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/loading_shots.sh $<TARGET_FILE:nightwave> ${CMAKE_BINARY_DIR}/screenshots headless)
set_tests_properties(e2e_headless_screenshots PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 300)
find_program(XVFB_SERVER_E2E Xvfb)
if(XVFB_SERVER_E2E)
  add_test(NAME e2e_window_screenshots
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/loading_shots.sh $<TARGET_FILE:nightwave> ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(e2e_window_screenshots PROPERTIES
    ENVIRONMENT "${NW_LSAN_ENV};SDL_VIDEODRIVER=x11"
    TIMEOUT 300)
endif()
# A seeded boot on a fixed wall clock logs the same, line for line, every time.
foreach(mode bundle loose)
  add_test(NAME e2e_boot_same_log_${mode}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/boot_same_log.sh $<TARGET_FILE:nightwave> --asset-mode ${mode})
  set_tests_properties(e2e_boot_same_log_${mode} PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 300)
endforeach()
# Two launches a day apart: the progression modules start, save their records and top up energy.
add_test(NAME e2e_progression_launches
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/progression_launches.sh $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(e2e_progression_launches PROPERTIES ENVIRONMENT "${_nw_e2e_env}" TIMEOUT 300)
