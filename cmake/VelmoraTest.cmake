include(GoogleTest)

# velmora_add_test(<name> [KIND unit|widget|e2e] SOURCES ... [LIBS ...] [OWN_MAIN] [TIMEOUT s])
#   unit   - GoogleTest (gtest_main unless OWN_MAIN: a test that needs a QCoreApplication
#            writes its own main)
#   widget - a QtTest program (QTEST_MAIN) driving real widgets on the offscreen platform
#   e2e    - GoogleTest running the real program from a copy of the program folder
# Every test gets the offscreen platform and the null audio output unless it sets its own,
# so no test reaches the desktop's display or sound server by accident, and a configuration
# folder in the build tree, so none writes the user's own (the update checker's store).
function(velmora_add_test name)
    cmake_parse_arguments(T "OWN_MAIN" "KIND;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_KIND)
        set(T_KIND unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    # The unit and widget tests are what the sanitizer build runs: velmora_sanitizer_tests
    # builds just those, and the program folder they look at (one test checks that it holds
    # the program).
    if(T_KIND STREQUAL "unit" OR T_KIND STREQUAL "widget")
        if(NOT TARGET velmora_sanitizer_tests)
            add_custom_target(velmora_sanitizer_tests)
            add_dependencies(velmora_sanitizer_tests velmora velmora_program_files)
        endif()
        add_dependencies(velmora_sanitizer_tests ${name})
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_support)
    target_compile_definitions(${name} PRIVATE
        VELMORA_BIN_DIR="${VELMORA_BIN_DIR}"
        VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set(env "QT_QPA_PLATFORM=offscreen;VELMORA_AUDIO_OUTPUT=null;LC_ALL=C.UTF-8"
            "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
    if(T_KIND STREQUAL "e2e")
        add_dependencies(${name} velmora velmora_program_files)
    endif()
    if(T_KIND STREQUAL "widget")
        target_link_libraries(${name} PRIVATE Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT}
                             LABELS ${T_KIND})
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
        if(NOT T_OWN_MAIN)
            target_link_libraries(${name} PRIVATE GTest::gtest_main)
        endif()
        # The environment goes through a launcher: gtest_discover_tests would pass only the
        # list's first entry on as the ENVIRONMENT property.
        set_target_properties(${name} PROPERTIES
            CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${env}")
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${T_KIND})
    endif()
endfunction()
