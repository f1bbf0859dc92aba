add_library(tarnivo_winqt STATIC windowfunctions.cpp)
target_link_libraries(tarnivo_winqt PUBLIC tarnivo_winapi Qt6::Widgets)
