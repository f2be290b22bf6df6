# The save record's crash test (a child saving in a loop, killed 200 times) and the bounded,
# seeded fuzz run of the SDK message parser (built with clang by scripts/fuzz.sh).
if(TARGET record_crash)
  add_test(NAME record_crash_sigkill COMMAND record_crash --runs 200 --seed 407)
  set_tests_properties(record_crash_sigkill PROPERTIES TIMEOUT 180)
endif()

add_test(NAME sdk_message_fuzz COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh)
set_tests_properties(sdk_message_fuzz PROPERTIES
  TIMEOUT 600
  SKIP_RETURN_CODE 77
  ENVIRONMENT "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz;FUZZ_SECONDS=30;FUZZ_SEED=407")
