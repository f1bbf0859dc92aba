# Fails when a C++ source of ours is not as the project's .clang-format lays it out, naming each
# place. The one clang-format the project formats with is pinned (tools/setup.sh installs it):
# another version lays out some constructs otherwise. Run as:
#   cmake -DROOT=<checkout> -DCLANG_FORMAT=<clang-format> -P checkformat.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format-19 is not installed (tools/setup.sh lists it with the test packages)")
endif()
set(sources "")
foreach(folder src tests bench/webenginealone)
    file(GLOB_RECURSE found ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
    RESULT_VARIABLE result ERROR_VARIABLE faults)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${faults}Not as .clang-format lays it out; `${CLANG_FORMAT} -i FILE` lays it out.")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources laid out as .clang-format says")
