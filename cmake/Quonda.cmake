# Adds every source and header of the calling folder to a target. Each folder of
# src holds the code of one library (or of one part of quonda_core), so a new
# class needs no edit of any list.
function(quonda_add_folder_sources target)
    file(GLOB _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    target_sources(${target} PRIVATE ${_sources})
    quonda_refresh_autogen(${target} "${_sources}")
endfunction()

# moc runs again only for files it has seen before, so a file added to a folder
# of an existing build would be missed: when a target's file list changes,
# its moc stamp is dropped and moc runs anew.
function(quonda_refresh_autogen target files)
    get_property(_dir TARGET ${target} PROPERTY BINARY_DIR)
    set(_list "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_files.txt")
    set(_old "")
    if(EXISTS ${_list})
        file(READ ${_list} _old)
    endif()
    if(NOT _old STREQUAL "${files}")
        file(WRITE ${_list} "${files}")
        file(REMOVE ${_dir}/${target}_autogen/timestamp)
    endif()
endfunction()

# One QtTest executable per test folder: every tst_*.cpp of the folder, run by
# the shared main of tests/support, registered with CTest under the folder's name.
function(quonda_add_test_area name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
    add_executable(${name} ${_tests})
    quonda_refresh_autogen(${name} "${_tests}")
    target_link_libraries(${name} PRIVATE quonda_testsupport ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE QUONDA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    # Whether leaks are looked for is the caller's ASAN_OPTIONS (scripts/test
    # says detect_leaks=1); the suppressions of system libraries' own leaks
    # always apply, and options the caller adds come after them. No
    # abort_on_error: a leak report then ends the process with an abort, which
    # QtTest's crash handler, still installed after main(), keeps catching.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACKTRACE=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0:"
        TIMEOUT 300)
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt (one
# screen family each); each adds its files to the calling folder's library.
function(quonda_add_family_folders)
    file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(_child ${_children})
        if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endfunction()
