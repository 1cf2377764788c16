# How the project's own code is compiled, and the function that declares a module.

find_package(Threads REQUIRED)

set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_library(kelm_options INTERFACE)
target_compile_features(kelm_options INTERFACE cxx_std_20)
target_include_directories(kelm_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kelm_options INTERFACE Threads::Threads)
target_compile_options(kelm_options INTERFACE
    -Wall -Wextra -Wshadow -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast>
    $<$<BOOL:${KELM_WARNINGS_AS_ERRORS}>:-Werror>
    # Notes on calling conventions that changed between old releases of GCC for arm64.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>
    # No fused multiply-add behind our back, so that arm64 and x86-64 give the same answers.
    -ffp-contract=off
    # Nothing reads errno after a mathematical function; this lets square roots inline and vectorise.
    -fno-math-errno
    -ffunction-sections -fdata-sections
)

if(KELM_SANITIZERS)
    target_compile_options(kelm_options INTERFACE
        -fsanitize=${KELM_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_definitions(kelm_options INTERFACE _GLIBCXX_ASSERTIONS)
    target_link_options(kelm_options INTERFACE -fsanitize=${KELM_SANITIZERS})
endif()

if(KELM_BUILD_FUZZERS)
    target_compile_options(kelm_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# kelm_add_module(<name> [DEPENDS <module>...] SOURCES <file>...)
#
# Declares the static library kelm_<name> on top of the modules that it depends on.
function(kelm_add_module name)
    cmake_parse_arguments(PARSE_ARGV 1 module "" "" "DEPENDS;SOURCES")
    list(TRANSFORM module_DEPENDS PREPEND kelm_)
    add_library(kelm_${name} STATIC ${module_SOURCES} CMakeLists.txt)
    # Small code; kelm_hot_sources raises the loops that run over every pixel to -O3.
    target_compile_options(kelm_${name} PRIVATE $<$<CONFIG:Release>:-O2>)
    set_target_properties(kelm_${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_link_libraries(kelm_${name} PUBLIC kelm_options ${module_DEPENDS})
endfunction()

# kelm_hot_sources(<file>...)
#
# Names the sources, of the module declared in this folder, whose loops run over every pixel of a preview frame or of a
# picture being scored, or over every module of a symbol being generated. An optimised build compiles them at -O3,
# whose vectoriser pays for the quarter more code that it makes, and the rest of the library at -O2.
function(kelm_hot_sources)
    set_source_files_properties(${ARGV} PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O3>)
endfunction()
