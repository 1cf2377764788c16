# Finds GoogleTest and defines the function that declares a module's test program.

# The installed libraries are the build machine's, so a cross build compiles its own.
if(CMAKE_CROSSCOMPILING)
    set(KELM_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's source folder")
    set(INSTALL_GTEST OFF)
    add_subdirectory(${KELM_GOOGLETEST_SOURCES} googletest EXCLUDE_FROM_ALL)
    foreach(library gtest gmock gmock_main)
        get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
        set_target_properties(${library} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}")
    endforeach()
else()
    find_package(GTest REQUIRED CONFIG)
endif()
include(GoogleTest)

# kelm_add_tests(<module> [SOURCES <file>...] [THREADED <file>...])
#
# Declares the program kelm_<module>_tests and labels its tests <module>. THREADED names the files whose tests start
# threads: they are the ones that are also run under ThreadSanitizer.
function(kelm_add_tests module)
    cmake_parse_arguments(PARSE_ARGV 1 tests "" "" "SOURCES;THREADED")
    set(sources ${tests_THREADED})
    if(NOT KELM_THREADED_TESTS_ONLY)
        list(APPEND sources ${tests_SOURCES})
    endif()
    if(NOT sources)
        return()
    endif()

    set(program kelm_${module}_tests)
    add_executable(${program} ${sources})
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${program} PRIVATE kelm_${module} GTest::gmock_main)
    target_compile_definitions(${program} PRIVATE $<$<BOOL:${CMAKE_CROSSCOMPILING_EMULATOR}>:KELM_TESTS_EMULATED>)
    # Test code takes far longer to optimise than to run.
    target_compile_options(${program} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${module} TIMEOUT 300)
endfunction()
