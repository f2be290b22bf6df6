# Packs the asset folders into bundles on every build (debug and release).
#
# Output in the build tree:
#   bundles/<name>_<crc>                 one file per bundle, plus StreamingAssets (the manifest
#                                        bundle) and StreamingAssets.json (readable copy)
#   resources/StreamingAssets.bytes      the manifest as the built-in resource
#   res_server/h5_games_res/game407/android/StreamingAssets/   the same bundles in server layout
#
# assets/ is always the first root. Other build steps add roots (later roots override earlier
# ones per key) and the targets that fill them:
#   set_property(GLOBAL APPEND PROPERTY NW_ASSET_ROOTS <dir>)
#   set_property(GLOBAL APPEND PROPERTY NW_ASSET_DEPENDS <target>)

set(NW_BUNDLES_DIR ${CMAKE_BINARY_DIR}/bundles)
set(NW_RESOURCES_DIR ${CMAKE_BINARY_DIR}/resources)
set(NW_RES_SERVER_DIR ${CMAKE_BINARY_DIR}/res_server)
target_compile_definitions(platform PUBLIC
  NW_BUNDLES_DIR="${NW_BUNDLES_DIR}"
  NW_RESOURCES_DIR="${NW_RESOURCES_DIR}")

function(nw_define_pack_assets)
  get_property(extra GLOBAL PROPERTY NW_ASSET_ROOTS)
  get_property(deps GLOBAL PROPERTY NW_ASSET_DEPENDS)
  set(roots ${CMAKE_SOURCE_DIR}/assets ${extra})
  set(args "")
  foreach(r ${roots})
    list(APPEND args --input ${r})
  endforeach()
  # No declared outputs: the step runs on every build; the packer rewrites only what changed.
  add_custom_target(pack_assets ALL
    COMMAND bundle_packer ${args}
            --out ${NW_BUNDLES_DIR}
            --resource ${NW_RESOURCES_DIR}/StreamingAssets.bytes
            --mirror ${NW_RES_SERVER_DIR}
            --quiet
    DEPENDS bundle_packer ${deps}
    COMMENT "Packing asset bundles"
    VERBATIM)
  foreach(t nightwave platform_tests e2e_tests)
    if(TARGET ${t})
      add_dependencies(${t} pack_assets)
    endif()
  endforeach()
endfunction()

# Deferred to the end of the top-level configure so every root and every target is known.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nw_define_pack_assets)
