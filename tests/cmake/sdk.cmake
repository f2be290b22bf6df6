# The runtime's loopback services as a process for end-to-end runs; the runtime's tests start it.
add_executable(sdk_test_service ${CMAKE_CURRENT_SOURCE_DIR}/tools/sdk_test_service.cpp)
target_compile_options(sdk_test_service PRIVATE ${NW_WARNINGS})
target_link_libraries(sdk_test_service PRIVATE test_support)
if(TARGET sdk_tests)
  add_dependencies(sdk_tests sdk_test_service)
  target_compile_definitions(sdk_tests PRIVATE NW_SDK_TEST_SERVICE="$<TARGET_FILE:sdk_test_service>")
endif()
