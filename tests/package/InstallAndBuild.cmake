# cmake -DBUILD=<kelm's build folder> -DSOURCE=<examples/c> -DWORK=<scratch folder> [-DTOOLCHAIN=<file>]
#       [-DFLAGS=<compiler and linker flags>] [-DEMULATOR=<command>] -P InstallAndBuild.cmake
#
# Installs kelm into a scratch prefix, builds the C example against it with find_package, and runs that.

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(file include/kelm/kelm.h lib/cmake/kelm/kelm-config.cmake)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "The installation lacks ${file}")
    endif()
endforeach()

set(options -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
if(TOOLCHAIN)
    list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja ${options} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
# The program finds the installed library by its run path.
execute_process(COMMAND ${EMULATOR} ${WORK}/build/qr_round_trip COMMAND_ERROR_IS_FATAL ANY)
