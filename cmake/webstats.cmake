# Hosts of the endpoints the web-request utility reaches ("host[:port]", no scheme). Empty: the
# endpoint is not configured and its URL is empty.
set(NW_GAME_RES_FILE_HOST "" CACHE STRING "Host of the game-resource file server (privacy-policy text, HTTPS)")
set(NW_ANALYTICS_HOST "" CACHE STRING "Host of the analytics collection service (statistics batches, HTTP)")
target_compile_definitions(game PRIVATE
  NW_GAME_RES_FILE_HOST="${NW_GAME_RES_FILE_HOST}"
  NW_ANALYTICS_HOST="${NW_ANALYTICS_HOST}")
