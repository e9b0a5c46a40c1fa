# scripts/test turns warnings into errors; scripts/build leaves them warnings, so
# that a newer compiler's new warning does not stop a user's build.
option(KELMORA_WERROR "Treat compiler warnings in Kelmora's own targets as errors" OFF)

function(kelmora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(KELMORA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
