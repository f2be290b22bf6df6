# The content validator on the shipped assets.
add_test(NAME content_check COMMAND cfg_schema ${CMAKE_SOURCE_DIR}/assets)
set_tests_properties(content_check PROPERTIES
  ENVIRONMENT "${NW_LSAN_ENV}")
