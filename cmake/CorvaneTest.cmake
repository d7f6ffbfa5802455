# corvane_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# Builds a GoogleTest executable and registers it with CTest. Every test runs with the
# offscreen Qt platform and with its own temporary home folders, so it never touches the
# settings or the data of the person running it.
function(corvane_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_testmain GTest::gtest GTest::gmock)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
        TIMEOUT 600)
endfunction()
