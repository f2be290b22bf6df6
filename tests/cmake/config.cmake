# The content validator on the shipped assets.
add_test(NAME content_check COMMAND cfg_schema ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(content_check PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/lsan.supp:print_suppressions=0")
