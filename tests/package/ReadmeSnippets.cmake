# cmake -DREADME=<README.md> -DWORK=<scratch folder> -DCC=<C compiler> -DINCLUDE=<include folder>
#       [-DJAVAC=<javac> -DJAR=<kelm.jar> -DJAVA_FLAGS=<flags>] -P ReadmeSnippets.cmake
#
# Compiles the README's C snippets as C99, and its Java snippets if a Java compiler is given.

file(READ ${README} text)
# Semicolons and brackets would split or join the elements of CMake's lists.
string(REPLACE ";" "@semicolon@" text "${text}")
string(REPLACE "[" "@left@" text "${text}")
string(REPLACE "]" "@right@" text "${text}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(compile_snippets language extension)
    string(REGEX MATCHALL "```${language}\n([^`]*)```" blocks "${text}")
    if(NOT blocks)
        message(FATAL_ERROR "The README has no ${language} snippet")
    endif()
    set(index 0)
    foreach(block IN LISTS blocks)
        string(REGEX REPLACE "^```${language}\n" "" code "${block}")
        string(REGEX REPLACE "```$" "" code "${code}")
        string(REPLACE "@semicolon@" ";" code "${code}")
        string(REPLACE "@left@" "[" code "${code}")
        string(REPLACE "@right@" "]" code "${code}")
        math(EXPR index "${index} + 1")
        set(folder ${WORK}/${language}${index})
        file(MAKE_DIRECTORY ${folder})
        file(WRITE ${folder}/snippet.${extension} "${code}")
        if(language STREQUAL "c")
            execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -pedantic -I${INCLUDE} -c snippet.c
                WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
        else()
            separate_arguments(flags UNIX_COMMAND "${JAVA_FLAGS}")
            execute_process(COMMAND ${JAVAC} ${flags} -cp ${JAR} -d ${folder} snippet.java
                WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
    message(STATUS "Compiled ${index} ${language} snippets")
endfunction()

compile_snippets(c c)
if(JAVAC)
    compile_snippets(java java)
endif()
