# Read by Qt's own configure step (CMAKE_PROJECT_QtBase_INCLUDE) when windows/build-qt.sh builds
# Qt's tools for this machine and Qt for Windows, to spend the two cores' time on what the program
# uses.
#
# The tools' own copy of QtCore's sources (Bootstrap) is compiled one source at a time, most of the
# tools' build; it is batched here like QtCore itself, and every source that QtCore keeps out of
# its batches stays out of them here too.
#
# Qt compiles its Gui module and its bundled HarfBuzz one source at a time, which took a third of
# the whole build: Gui is left out of the unity build on Windows for the sake of the sources that
# include Windows' headers, whose macros (min, max, near, far, ...) would reach the sources after
# them in a batch. Here both are built in batches as everywhere else, and every Gui source that
# names Windows stays out of the batches, compiled on its own.
#
# HarfBuzz's subsetter, a fifth of its build, serves only the PDF writer, which this Qt has not.
#
# A precompiled header pays where many sources use it; the small plugins compile a batch or two.
#
# Qt assembles every MinGW object in the big COFF format, for objects of more than 32767 sections;
# its objects for link-time optimisation (windows/build-qt.sh) hold a few thousand sections of
# GCC's own, and GCC's plugin, through which the archiver and the linker read their symbols,
# cannot read that format.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL lottery_lean_build)

function(lottery_lean_build)
    if(MINGW AND TARGET PlatformCommonInternal)
        get_target_property(options PlatformCommonInternal INTERFACE_COMPILE_OPTIONS)
        list(REMOVE_ITEM options -Wa,-mbig-obj)
        set_property(TARGET PlatformCommonInternal PROPERTY INTERFACE_COMPILE_OPTIONS ${options})
    endif()
    if(TARGET Bootstrap AND TARGET Core)
        set_property(TARGET Bootstrap PROPERTY UNITY_BUILD ON)
        get_target_property(bootstrap_dir Bootstrap SOURCE_DIR)
        get_target_property(sources Bootstrap SOURCES)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${bootstrap_dir}" NORMALIZE
                       OUTPUT_VARIABLE path)
            get_source_file_property(skip "${path}" TARGET_DIRECTORY Core
                                     SKIP_UNITY_BUILD_INCLUSION)
            if(skip)
                set_source_files_properties("${path}" TARGET_DIRECTORY Bootstrap
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endif()
    if(NOT TARGET Gui OR NOT TARGET BundledHarfbuzz)
        return()
    endif()

    set_property(TARGET BundledHarfbuzz PROPERTY UNITY_BUILD ON)
    get_target_property(harfbuzz_sources BundledHarfbuzz SOURCES)
    list(FILTER harfbuzz_sources EXCLUDE REGEX "hb-subset[^/]*\\.cc$")
    set_property(TARGET BundledHarfbuzz PROPERTY SOURCES ${harfbuzz_sources})

    set_property(TARGET Gui PROPERTY UNITY_BUILD ON)
    get_target_property(gui_dir Gui SOURCE_DIR)
    get_target_property(sources Gui SOURCES)
    set(windows_sources "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|c)$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${gui_dir}" OUTPUT_VARIABLE path)
        if(NOT EXISTS "${path}")
            continue()
        endif()
        file(READ "${path}" text)
        if(path MATCHES "(windows|_win|d3d|dxgi)[^/]*$|/windows/"
           OR text MATCHES "Q_OS_WIN|qt_windows\\.h|<windows\\.h>|d3d1|dxgi|dwrite")
            list(APPEND windows_sources "${path}")
        endif()
    endforeach()
    set_source_files_properties(${windows_sources} TARGET_DIRECTORY Gui
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

    foreach(target QMinimalIntegrationPlugin QOffscreenIntegrationPlugin QICOPlugin
                   FbSupportPrivate)
        if(TARGET ${target})
            set_property(TARGET ${target} PROPERTY DISABLE_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
