# Fails the build when a window reaches past the core services: the data module
# (its header, dm(), DataModule::instance()) or an SQL statement in src/ui.
# Run as: cmake -DUI_DIR=<src/ui> -DSTAMP=<file> -P CheckLayers.cmake
set(patterns
    "#include [\"<][^\">]*datamodule\\.h"
    "[^A-Za-z0-9_:.>]dm\\(\\)"
    "DataModule::instance"
    "\"[ \t]*([Ss][Ee][Ll][Ee][Cc][Tt]|[Ii][Nn][Ss][Ee][Rr][Tt] [Ii][Nn][Tt][Oo]|[Uu][Pp][Dd][Aa][Tt][Ee]|[Dd][Ee][Ll][Ee][Tt][Ee] [Ff][Rr][Oo][Mm])[ \t][^\"]*")
file(GLOB_RECURSE files "${UI_DIR}/*.cpp" "${UI_DIR}/*.h")
set(found "")
foreach(f IN LISTS files)
    file(READ "${f}" text)
    foreach(p IN LISTS patterns)
        string(REGEX MATCHALL "${p}" hits "${text}")
        foreach(h IN LISTS hits)
            file(RELATIVE_PATH rel "${UI_DIR}" "${f}")
            string(APPEND found "  src/ui/${rel}: ${h}\n")
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Windows hold no SQL and do not reach the data module; move this into a core service:\n${found}")
endif()
file(TOUCH "${STAMP}")
