# Plants uses against the layering in a small tree and expects the check to name each one,
# and a tree that keeps the layering to pass. Run as a script:
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<folder> -P CheckLayersSelfTest.cmake
set(root "${WORK_DIR}/src")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_check out_code out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${root} -P ${CHECK}
                    RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
    set(${out_code} ${code} PARENT_SCOPE)
    set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

file(WRITE "${root}/ui/Window.cpp" "#include \"ui/Window.h\"\n#include \"playback/Player.h\"\n")
file(WRITE "${root}/playback/Player.cpp" "#include \"library/List.h\"\n#include <QObject>\n")
file(WRITE "${root}/audio/Mixer.cpp" "#include \"audio/Mixer.h\"\n#include <vector>\n")
file(WRITE "${root}/playback/CMakeLists.txt"
     "add_library(velmora_player STATIC Player.cpp)\ntarget_link_libraries(velmora_player PUBLIC velmora_list)\n")
file(WRITE "${root}/library/CMakeLists.txt" "add_library(velmora_list STATIC List.cpp)\n")
run_check(code text)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "a tree that keeps the layering was refused:\n${text}")
endif()

file(APPEND "${root}/playback/Player.cpp" "#include \"ui/Window.h\"\n")
file(APPEND "${root}/library/List.cpp" "#  include \"app/Main.h\"\n")
file(APPEND "${root}/ui/Window.cpp" "#include \"services/Post.h\"\n")
file(APPEND "${root}/audio/Mixer.cpp" "#include <QString>\n")
file(APPEND "${root}/library/CMakeLists.txt" "target_link_libraries(velmora_list PUBLIC velmora_player)\n")
run_check(code text)
if(code EQUAL 0)
    message(FATAL_ERROR "planted uses against the layering passed the check")
endif()
foreach(expected
        "src/playback/Player.cpp: #include \"ui/Window.h\""
        "src/library/List.cpp: #  include \"app/Main.h\""
        "src/ui/Window.cpp: #include \"services/Post.h\""
        "src/audio/Mixer.cpp: #include <QString>"
        "src/library/CMakeLists.txt: velmora_list links velmora_player")
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not name '${expected}':\n${text}")
    endif()
endforeach()
string(FIND "${text}" "playback/Player.h" wrongly)
if(NOT wrongly EQUAL -1)
    message(FATAL_ERROR "the check refused an include that goes down:\n${text}")
endif()
message(STATUS "the check names every planted use and passes the clean tree")
