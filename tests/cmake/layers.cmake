# The direction of the layers, kept by the build. The engine kernel and the core library each link
# whole (every object file) into a small program with nothing above them, so a call upward is an
# undefined symbol when the tests are built; the programs then run their layer alone. A script
# checks the include lines of every folder against the layers above it.
set(_nw_layers ${CMAKE_SOURCE_DIR}/tests/layers)
add_executable(platform_alone ${_nw_layers}/platform_alone.cpp)
target_compile_options(platform_alone PRIVATE ${NW_WARNINGS})
target_link_libraries(platform_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,platform>")
add_executable(core_alone ${_nw_layers}/core_alone.cpp)
target_compile_options(core_alone PRIVATE ${NW_WARNINGS})
target_link_libraries(core_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,nw_core>")
set(_nw_layers_env "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;${NW_LSAN_ENV}")
add_test(NAME layers_platform_alone COMMAND platform_alone)
add_test(NAME layers_core_alone COMMAND core_alone)
set_tests_properties(layers_platform_alone layers_core_alone PROPERTIES ENVIRONMENT "${_nw_layers_env}" TIMEOUT 120)
add_test(NAME layers_includes
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${_nw_layers}/check_includes.cmake)
