# The window functions over Qt widgets, with the registry that gives widgets their handles.
add_library(tarnivo_winqt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/windowfunctions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowfunctions.h
    ${CMAKE_CURRENT_LIST_DIR}/windowregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowregistry.h
)
target_link_libraries(tarnivo_winqt PUBLIC Qt6::Widgets tarnivo_winapi)
