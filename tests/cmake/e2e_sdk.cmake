# The SDK services of a real boot through the stand-in, with each built-in profile.
add_test(NAME e2e_sdk_services
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sdk_services.sh $<TARGET_FILE:nightwave> ${CMAKE_SOURCE_DIR}/assets ads)
set_tests_properties(e2e_sdk_services PROPERTIES
  ENVIRONMENT "${NW_LSAN_ENV};SDL_AUDIODRIVER=dummy"
  TIMEOUT 300)
