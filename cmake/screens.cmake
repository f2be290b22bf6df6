# Fonts of the interface, copied from the system's packages into an extra asset root at build time:
# "Assets/Game/fgui/font/arial_btg.ttf" is DejaVu Sans.
set(NW_SCREENS_ASSET_ROOT ${CMAKE_BINARY_DIR}/screens_assets)
set(NW_UI_FONT_SRC /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(NW_UI_FONT_DST ${NW_SCREENS_ASSET_ROOT}/Game/fgui/font/arial_btg.ttf)
add_custom_command(
  OUTPUT ${NW_UI_FONT_DST}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NW_SCREENS_ASSET_ROOT}/Game/fgui/font
  COMMAND ${CMAKE_COMMAND} -E copy ${NW_UI_FONT_SRC} ${NW_UI_FONT_DST}
  DEPENDS ${NW_UI_FONT_SRC}
  COMMENT "Copying the interface font"
  VERBATIM)
add_custom_target(screens_fonts DEPENDS ${NW_UI_FONT_DST})
set_property(GLOBAL APPEND PROPERTY NW_ASSET_ROOTS ${NW_SCREENS_ASSET_ROOT})
set_property(GLOBAL APPEND PROPERTY NW_ASSET_DEPENDS screens_fonts)
