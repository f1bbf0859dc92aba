# The runtime over Qt Widgets and Qt WebEngine: windows built from their definitions, the controls
# the definitions use, the shared web profile.
include(${CMAKE_CURRENT_SOURCE_DIR}/winqt.cmake OPTIONAL)

add_library(tarnivo_platform STATIC
    application.cpp application.h
    browserpage.cpp browserpage.h
    browserview.cpp browserview.h
    formwindow.cpp formwindow.h
    hyperlinkbox.cpp hyperlinkbox.h
    picturebox.cpp picturebox.h
    statusbar.cpp statusbar.h
    tabcontrol.cpp tabcontrol.h
    webprofile.cpp webprofile.h
)
target_link_libraries(tarnivo_platform PUBLIC
    tarnivo_runtime_api tarnivo_winqt Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets)
