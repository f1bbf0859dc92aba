# Window tests again on the window systems users have, each started for its test by
# onwindowsystem.sh: X11 under a real window manager (openbox) and Wayland (weston, headless).
find_program(TARNIVO_OPENBOX openbox)
find_program(TARNIVO_WESTON weston)
find_program(TARNIVO_XPROP xprop)
find_file(TARNIVO_QT_WAYLAND_PLUGIN libqwayland-generic.so
          PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms NO_DEFAULT_PATH)

# Further arguments name the test functions to run (all when none).
function(tarnivo_add_window_system_test test system)
    add_test(NAME ${test}_${system}
             COMMAND ${TARNIVO_ON_WINDOW_SYSTEM} ${system} $<TARGET_FILE:${test}> ${ARGN})
    string(REGEX REPLACE "-.*" "" label ${system})
    set_tests_properties(${test}_${system} PROPERTIES LABELS "gui;${label}" TIMEOUT 120
                         ENVIRONMENT "TARNIVO_TEST_FRAME_EXPECTED=1")
endfunction()

if(TARNIVO_OPENBOX AND TARNIVO_XPROP)
    tarnivo_add_window_system_test(tst_windowlayout openbox)
    # The user's own clicks in a page, through a window manager's frame.
    tarnivo_add_window_system_test(tst_hostilepages openbox "hostilePage:link with a target clicked"
        "hostilePage:download link clicked" "hostilePage:mailto: link clicked, answered yes"
        "hostilePage:window.open five times at load, shown tab")
    # Alt held for a drag, which the window manager takes.
    tarnivo_add_window_system_test(tst_keyboard openbox altHeldForSomethingElseOpensNoMenu menuBarByKeys)
else()
    message(STATUS "openbox or xprop not found: the window tests under a window manager are left out")
endif()

if(TARNIVO_WESTON AND TARNIVO_QT_WAYLAND_PLUGIN)
    foreach(test tst_windowlayout tst_mainwindow tst_menuquit)
        tarnivo_add_window_system_test(${test} wayland)
    endforeach()
    # The headless compositor has no seat, and Qt 6.4's Wayland client crashes when a test types
    # into a window without one (QWaylandInputDevice::textInput): the About window's functions
    # that type run on a compositor with a seat.
    tarnivo_add_window_system_test(tst_about wayland controlStandsAsDefined windowAsDefined
        stackingOrderAsDefined opensTwiceWithTheSameContent closes linkOpensTheMakersAddress)
    tarnivo_add_window_system_test(tst_about wayland-seat)
else()
    message(STATUS "weston or Qt's Wayland platform not found: the window tests on Wayland are left out")
endif()
