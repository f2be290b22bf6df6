# Packs the sprite frames drawn under tools/art/atlas/<tag>/ (PNG, rendered by build_art.sh) into
# the atlas "Assets/Game/res/spriteatlas/<tag>.spriteatlas" with its texture "<tag>.png", in an
# extra asset root of the build that the bundles and the battle fixture read.
set(NW_ATLAS_ASSET_ROOT ${CMAKE_BINARY_DIR}/atlas_assets)
file(GLOB NW_ATLAS_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/art/atlas/*)
set(NW_ATLAS_OUTPUTS)
foreach(dir ${NW_ATLAS_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(tag ${dir} NAME)
    file(GLOB frames CONFIGURE_DEPENDS ${dir}/*.png)
    set(out ${NW_ATLAS_ASSET_ROOT}/Game/res/spriteatlas/${tag}.spriteatlas)
    add_custom_command(
      OUTPUT ${out} ${NW_ATLAS_ASSET_ROOT}/Game/res/spriteatlas/${tag}.png
      COMMAND atlas_packer --frames ${dir} --key Assets/Game/res/spriteatlas/${tag}.spriteatlas
              --root ${NW_ATLAS_ASSET_ROOT}
      DEPENDS atlas_packer ${frames}
      COMMENT "Packing the sprite atlas ${tag}"
      VERBATIM)
    list(APPEND NW_ATLAS_OUTPUTS ${out})
  endif()
endforeach()
add_custom_target(pack_atlases ALL DEPENDS ${NW_ATLAS_OUTPUTS})
set_property(GLOBAL APPEND PROPERTY NW_ASSET_ROOTS ${NW_ATLAS_ASSET_ROOT})
set_property(GLOBAL APPEND PROPERTY NW_ASSET_DEPENDS pack_atlases)
