# Adds every source and header of the calling folder to a target. Each folder of
# src holds the code of one library (or of one part of quonda_core), so a new
# class needs no edit of any list.
function(quonda_add_folder_sources target)
    file(GLOB _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    target_sources(${target} PRIVATE ${_sources})
endfunction()

# One QtTest executable per test folder: every tst_*.cpp of the folder, run by
# the shared main of tests/support, registered with CTest under the folder's name.
function(quonda_add_test_area name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
    add_executable(${name} ${_tests})
    target_link_libraries(${name} PRIVATE quonda_testsupport ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE QUONDA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        TIMEOUT 300)
endfunction()
