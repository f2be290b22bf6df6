# The resource server the asset bundles are downloaded from ("https://host[:port]"; the fixed
# path /h5_games_res/game407/android/StreamingAssets/ is appended). Empty: the game reads the
# bundles shipped beside the executable and downloads nothing.
set(NW_RES_SERVER "" CACHE STRING "Scheme and host of the asset-bundle server (empty: shipped bundles)")
# Total time-out of one bundle download, in seconds.
set(NW_BUNDLE_DOWNLOAD_TIMEOUT "120" CACHE STRING "Bundle download time-out in seconds")
target_compile_definitions(nw_core PUBLIC
  NW_RES_SERVER="${NW_RES_SERVER}"
  NW_BUNDLE_DOWNLOAD_TIMEOUT=${NW_BUNDLE_DOWNLOAD_TIMEOUT})
