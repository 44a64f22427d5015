# Start-up time of the program. The dynamic loader looks every symbol up through the loaded
# libraries in their load order, and the program brings in some 135 libraries. Most lookups end
# in a few of them: the C and C++ runtimes, Qt, and libraries that bind to their own symbols.
# Naming those first in the program's list of libraries cuts the loader's work by a third.
#
# Only libraries the program loads anyway (through its decoders, Qt and the sound server's
# client) are named; FFmpeg's own, loaded later with the decoders' module, are not. The order changes no library any symbol comes from, apart from copies of
# C++ templates that are the same in every library (checked with LD_DEBUG=bindings); libraries
# that ship copies of another's functions (libcodec2 with its own kiss_fft, libpulsecommon)
# stay out. A library that is not installed under this name is skipped.
set(VELMORA_EARLY_LIBRARIES
    libm.so.6 libc.so.6 libcrypto.so.3 libQt6Core.so.6 libstdc++.so.6 libtag.so.1 libglib-2.0.so.0
    libQt6Gui.so.6 libsqlite3.so.0 libinstpatch-1.0.so.2 libasound.so.2
    libgio-2.0.so.0 libicuuc.so.72 libnettle.so.8 libgnutls.so.30
    libgobject-2.0.so.0 libdb-5.3.so libdbus-1.so.3 libavutil.so.57 libunistring.so.2
    libpango-1.0.so.0)

function(velmora_link_early_libraries target)
    # The sanitizers' runtime must come first in the list; their builds keep the plain order.
    if(VELMORA_SANITIZE OR VELMORA_FUZZ)
        return()
    endif()
    set(paths "")
    foreach(name IN LISTS VELMORA_EARLY_LIBRARIES)
        string(MAKE_C_IDENTIFIER "VELMORA_EARLY_${name}" var)
        find_library(${var} NAMES ${name})
        if(${var})
            list(APPEND paths "${${var}}")
        endif()
    endforeach()
    if(paths)
        # Link options come before the objects and libraries on the command line.
        target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${paths}
                            "LINKER:--pop-state")
    endif()
endfunction()
