# The Qt runtime: filled in with the runtime sources.
include(${CMAKE_CURRENT_SOURCE_DIR}/winqt.cmake OPTIONAL)
