# Runs scripts/check-layers on trees that hold one include each: those that point down pass, the others fail.
# cmake -DSCRIPT=<check-layers> -DWORK=<folder> -P CheckLayers.cmake

set(cases
    "image|#include \"core/Mutex.h\"|0"
    "image|#include <core/Mutex.h>|0"
    "image|#include <vector>|0"
    "core|#include \"image/Image.h\"|1"
    "core|#include <image/Image.h>|1"
    "core|#  include <image/Image.h>|1"
    "features|#include <retrieval/KMeans.h>|1")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 module)
    list(GET fields 1 line)
    list(GET fields 2 expected)
    file(REMOVE_RECURSE ${WORK})
    file(WRITE ${WORK}/${module}/File.cpp "${line}\n")
    execute_process(COMMAND ${SCRIPT} ${WORK} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL expected)
        message(FATAL_ERROR "check-layers gave ${result}, not ${expected}, for '${line}' in ${module}/")
    endif()
endforeach()
