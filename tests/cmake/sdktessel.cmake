# The bounded, seeded fuzz run of the remote configuration's answer and typed merge (built with
# clang by scripts/fuzz.sh).
add_test(NAME tessel_answer_fuzz COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh)
set_tests_properties(tessel_answer_fuzz PROPERTIES
  TIMEOUT 600
  SKIP_RETURN_CODE 77
  ENVIRONMENT "FUZZ_TARGET=tessel_answer;FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz;FUZZ_SECONDS=30;FUZZ_SEED=407")
