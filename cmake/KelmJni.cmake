# Defines the target kelm_jni_headers when <jni.h> is to be had. The library calls the Java runtime only through the
# function tables that it is handed, so there is nothing to link, and the build machine's JDK also serves a cross build.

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
else()
    message(STATUS "kelm: no JDK found, building without Java support")
endif()
