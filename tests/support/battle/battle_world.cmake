# The battle world: a plain library (no test framework) so the benchmarks can link it too.
file(GLOB_RECURSE BATTLE_WORLD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/battle/*.cpp)
get_property(NW_GENERATED_ROOTS GLOBAL PROPERTY NW_ASSET_ROOTS)
list(JOIN NW_GENERATED_ROOTS "|" NW_GENERATED_ROOTS_TEXT)
add_library(battle_world STATIC ${BATTLE_WORLD_SOURCES})
target_include_directories(battle_world PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(battle_world PUBLIC nw_app)
if(TARGET pack_atlases)
  add_dependencies(battle_world pack_atlases)
endif()
target_compile_definitions(battle_world PUBLIC
  NW_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  NW_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
  NW_GENERATED_ASSET_ROOTS="${NW_GENERATED_ROOTS_TEXT}")
