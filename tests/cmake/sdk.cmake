# The SDK work queues under ThreadSanitizer: a stress program built with clang by a script.
add_test(NAME sdk_work_queue_tsan COMMAND ${CMAKE_SOURCE_DIR}/scripts/tsan_work_queue.sh)
set_tests_properties(sdk_work_queue_tsan PROPERTIES
  TIMEOUT 600
  SKIP_RETURN_CODE 77
  ENVIRONMENT "TSAN_BUILD_DIR=${CMAKE_BINARY_DIR}/tsan")
