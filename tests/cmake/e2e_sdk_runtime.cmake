# The executable on the in-engine SDK runtime.
add_test(NAME e2e_sdk_runtime
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sdk_runtime.sh $<TARGET_FILE:nightwave>
          $<TARGET_FILE:sdk_test_service> ${CMAKE_CURRENT_SOURCE_DIR}/data/sdk/cConfig_demo.json)
set_tests_properties(e2e_sdk_runtime PROPERTIES
  ENVIRONMENT "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy"
  TIMEOUT 300)

# The save record's crash test with the runtime's storage bound.
if(TARGET record_crash)
  add_test(NAME record_crash_sigkill_runtime COMMAND record_crash --runs 200 --seed 583 --runtime)
  set_tests_properties(record_crash_sigkill_runtime PROPERTIES TIMEOUT 180)
endif()
