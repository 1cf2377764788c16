# Defines the target kelm_jni_headers when <jni.h> is to be had. The library calls the Java runtime only through the
# function tables that it is handed, so there is nothing to link, and the build machine's JDK also serves a cross build.
# KELM_HAS_JDK tells whether Java sources can be compiled too; -DKELM_JAVAC=OFF builds as if there were no JDK.

set(KELM_HAS_JDK OFF)

if(ANDROID)
    add_library(kelm_jni_headers INTERFACE)
    return()
endif()

find_program(KELM_JAVAC javac HINTS ENV JAVA_HOME PATH_SUFFIXES bin)
if(KELM_JAVAC)
    file(REAL_PATH ${KELM_JAVAC} javac)
    cmake_path(GET javac PARENT_PATH jdk_bin)
    cmake_path(GET jdk_bin PARENT_PATH jdk)
endif()

if(KELM_JAVAC AND EXISTS ${jdk}/include/jni.h)
    add_library(kelm_jni_headers INTERFACE)
    target_include_directories(kelm_jni_headers SYSTEM INTERFACE ${jdk}/include ${jdk}/include/linux)

    find_package(Java 9 COMPONENTS Runtime Development)
    set(KELM_HAS_JDK ${Java_FOUND})
    # Java 8 is what every Android toolchain takes; newer compilers would warn of its age.
    set(KELM_JAVA_FLAGS --release 8 -encoding UTF-8 -Xlint:all,-options,-path)
    if(KELM_WARNINGS_AS_ERRORS)
        list(APPEND KELM_JAVA_FLAGS -Werror)
    endif()
else()
    message(STATUS "kelm: no JDK found, building without Java support")
endif()
