#!/usr/bin/env bash
# Builds a small static Qt for 64-bit Windows from Debian's own qt6-base source, once, into a cache
# outside the source tree, and prints its prefix. A build is kept while the source package
# version, the compilers and the configure options stay the same; any change builds anew.
#
#   windows/build-qt.sh
#
# Qt 6.8 is taken from Debian 13 (trixie) on both Debian 12 and 13: from 6.8 on, Qt's Windows
# platform plugin hands accessibility announcements to UI Automation, which Narrator and NVDA
# speak. The source comes through apt, which checks it against the archive's signatures, from the
# mirror that this machine's apt already uses, with an apt state of its own: the machine's apt
# sources are left as they are. Qt's build tools (moc, rcc, uic and the rest) must be of the same
# version as the Qt they build, so they are built first from the same source, for this machine.
#
# LOTTERY_WINDOWS_CACHE sets the cache folder (default: ~/.cache/lottery-windows).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qt_suite=trixie
cache=${LOTTERY_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lottery-windows}
mkdir -p "$cache"

# Both builds: only what the program and its tests use, and nothing that the +dfsg source lacks.
# A unity build compiles Qt's sources in batches of 32, which on two cores takes a fraction of
# the time that one compiler run for every file does.
common_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DQT_UNITY_BUILD=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
    -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_icu=OFF
)
# This machine's tools; only they are built and installed, never the libraries. The Windows build
# needs moc, rcc, uic, syncqt and the like, but neither qmake nor the Android tools.
host_options=(
    -DFEATURE_qmake=OFF -DFEATURE_androiddeployqt=OFF
    -DFEATURE_xcb=OFF -DFEATURE_glib=OFF -DFEATURE_libudev=OFF -DFEATURE_fontconfig=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
)
# Windows: the windows and offscreen platform plugins and the Windows styles, with the C and C++
# runtimes linked in, so that a program is one file, and Qt's code optimised for size. The source
# has no wintab headers (tablets); without OpenGL, Qt must not try to load it dynamically either;
# the DirectWrite font database needs Direct2D, but not its 1.1 API; the offscreen plugin, on
# which the widget tests run, needs FreeType, Qt's own. MinGW-w64's GCC 12 fails on its own
# Windows unwind tables with -fstack-clash-protection, which Windows does not need: its stack
# guard page is touched in order by the probes that GCC always emits. No qmake: the program
# builds with CMake, and this machine's tools have none to wrap.
# None of what the program never shows or reads: file, colour and font dialogs, wizards, the
# system tray, gestures and kinetic scrolling, animated images, the file system model, PDF, ODF
# and Markdown, the Hijri and Jalali calendars, SHA-3 unrolled for speed, and the MIME database,
# whose copy in Qt is compressed with the time of the build in its header. The graphics view,
# item views, text editors and style sheets stay: the Windows 11 style draws its shadows with a
# graphics effect, and is built with the others and reads the style sheet. The Fusion style
# stays, in which the widget tests draw on the offscreen platform.
# Relocatable: a static Qt then takes its prefix from the program's folder at run time, instead of
# keeping the folder it was installed to (this cache, in someone's home) inside every program.
target_options=(
    -DFEATURE_static_runtime=ON -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_opengl_dynamic=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_testlib=ON
    -DFEATURE_stack_clash_protection=OFF -DFEATURE_relocatable=ON -DFEATURE_qmake=OFF
    -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF
    -DFEATURE_filedialog=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
    -DFEATURE_wizard=OFF -DFEATURE_undoview=OFF -DFEATURE_columnview=OFF -DFEATURE_pdf=OFF
    -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_optimize_size=ON -DFEATURE_mimetype_database=OFF -DFEATURE_hijricalendar=OFF
    -DFEATURE_jalalicalendar=OFF -DFEATURE_sha3_fast=OFF
    -DFEATURE_systemtrayicon=OFF -DFEATURE_gestures=OFF -DFEATURE_scroller=OFF -DFEATURE_movie=OFF
    -DFEATURE_filesystemmodel=OFF
)
# The compilers write the names of the sources they build into the libraries (__FILE__), and so
# into the programs; named from the build's own folder, they are the same in every cache.
source_names='-ffile-prefix-map=WORK/='

# Qt's libraries hold both GCC's intermediate code and machine code (fat objects for link-time
# optimisation). The program is compiled from the first at its link, as one whole, and so gets
# machine code only for what it reaches. A plain static library brings in whole batches of the
# unity build, and the linker cannot leave out any function of them, not even one in a section of
# its own: Windows' unwind tables name them all, and the linker keeps the tables whole. The tests
# link the machine code as it is, which takes seconds, where compiling the part of Qt they reach
# once more would take minutes of a core for each of them.
# MinGW-w64's GCC 12 has failed on Qt's code there ("internal compiler error: in
# binds_to_current_def_p") in the passes that read what its modref analysis says a called
# function changes in memory; without those summaries they assume the worst of every call.
code_options='-flto -ffat-lto-objects -fno-ipa-modref'

# A private apt that knows only the source packages of Debian 13, fetched from the mirror that
# this machine's apt uses for its own release.
apt=$cache/apt
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial"
. /etc/os-release
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
    awk -v release="$VERSION_CODENAME" '$2 == release {print $1; exit}')
[ -n "$mirror" ] || { echo "build-qt: no Debian mirror for $VERSION_CODENAME in apt's sources" >&2; exit 1; }
{
    printf 'deb-src %s %s main\n' "$mirror" "$qt_suite" "$mirror" "$qt_suite-updates"
    printf 'deb %s %s main\n' "$mirror" "$qt_suite"
} >"$apt/sources.list"
apt_options=(-o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache"
    -o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o Debug::NoLocking=true)
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
apt-get -qq "${apt_options[@]}" update >&2
version=$(apt-cache "${apt_options[@]}" showsrc qt6-base | sed -n 's/^Version: //p' | sort -V | tail -n 1)

# Qt's tools for this machine and the Qt for Windows each have a key of what they are built
# from; the tools are built again only when theirs changes. The key of the Qt for Windows holds
# this script's own text too, with the changes that it makes to Qt's source.
host_key=$( {
    echo "$version"
    g++ --version | head -n 1
    cmake --version | head -n 1
    printf '%s\n' "${common_options[@]}" "${host_options[@]}"
    cat "$here/qt-lean-build.cmake"
} | sha256sum | cut -c 1-12)
key=$( {
    echo "$host_key"
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    printf '%s\n' "${target_options[@]}" "$source_names" "$code_options"
    cat "$here/mingw-w64-x86_64.cmake" "$here/build-qt.sh"
} | sha256sum | cut -c 1-12)
host=$cache/qt-${version%%+*}-host-$host_key
prefix=$cache/qt-${version%%+*}-windows-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

echo "building Qt $version for Windows into $prefix (about 8 minutes on two cores)" >&2
# An interrupted build goes on where it stopped.
work=$cache/work-$key
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' 2>/dev/null || true)
if [ -z "$source_dir" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get -qq "${apt_options[@]}" source "qt6-base=$version" >&2)
    source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')
fi

# Qt's build writes times into what it makes: rcc the times of the files in its resources, the
# compilers __DATE__ and __TIME__. They are all the time of the Qt source's own last change, so that
# a Qt built on any machine at any time gives the same bytes; the program's time is its own.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

# Qt 6.8's UI Automation code, which speaks to Windows' screen readers, implements providers
# that only MinGW-w64 11 and later declare; Debian 12 has MinGW-w64 10. There, that code alone
# takes the four UI Automation headers of Debian 13's MinGW-w64, from its package.
uia=$source_dir/src/plugins/platforms/windows/uiautomation
if ! grep -q ISelectionProvider /usr/share/mingw-w64/include/uiautomationcore.h &&
    [ ! -f "$uia/uiautomationcore.h" ]; then
    (cd "$work" && apt-get -qq "${apt_options[@]}" download mingw-w64-common >&2)
    dpkg-deb -x "$work"/mingw-w64-common_*.deb "$work/mingw-w64-common"
    for header in uiautomation uiautomationcore uiautomationclient uiautomationcoreapi; do
        sed -E 's/#include <(uiautomation[a-z]*\.h)>/#include "\1"/' \
            "$work/mingw-w64-common/usr/share/mingw-w64/include/$header.h" >"$uia/$header.h"
    done
    sed -i 's/#include <uiautomation\.h>/#include "uiautomation.h"/' "$uia/qwindowsuiautomation.h"
fi

# Qt's code for Windows defines, in every source, assembler macros that turn GCC's aligned AVX
# moves into unaligned ones (GCC keeps no 32-byte stack alignment there). Optimised at link time,
# the sources reach the assembler together, which takes each macro once: the first defines them.
simd=$source_dir/src/corelib/global/qsimd_p.h
if ! grep -q Lqt_unaligned_avx "$simd"; then
    perl -0pi -e 's/asm\(\n    "\.macro vmovapd/asm(\n    ".ifndef .Lqt_unaligned_avx\\n.set .Lqt_unaligned_avx, 1\\n"\n    ".macro vmovapd/;
        s/(    "    vmovdqu64 \\\\args\\n"\n    "\.endm\\n"\n)\);/$1    ".endif\\n"\n);/' "$simd"
    [ "$(grep -c Lqt_unaligned_avx "$simd")" -eq 1 ] && grep -q '^    ".endif\\n"$' "$simd" ||
        { echo "build-qt: the assembler macros in $simd are no longer where they were" >&2; exit 1; }
fi

# The names of the makers of screens, by the ID in a screen's EDID, which the Windows platform
# plugin reads for QScreen::manufacturer(): 200 KB of text in every program, which this one never
# shows. The table keeps one entry, which no ID matches.
edid=$source_dir/src/gui/util/qedidvendortable_p.h
if ! grep -q '{ "", "" }' "$edid"; then
    perl -0pi -e 's/(q_edidVendorTable\[\] = \{\n).*?(\n\};)/$1    { "", "" }$2/s' "$edid"
    [ "$(grep -c '^    { "' "$edid")" -eq 1 ] ||
        { echo "build-qt: the table in $edid is no longer where it was" >&2; exit 1; }
fi

# What Qt's libraries would bring into every program that this one never reaches:
# - Debugging dumps of a widget (QObject::dumpObjectTree) write its size and place with a
#   std::stringstream, which brings in the C++ library's streams. The same text is written here
#   with std::to_string.
# - Reading a number, double-conversion lowers the case of ASCII letters through the C++ library's
#   classic locale, which brings in all of its locales and streams, 0.5 MB; it does the same to
#   ASCII letters itself here.
# - QCommonStyle's own pictures of standard icons, 0.4 MB, for where the platform gives none; on
#   Windows the shell gives them. The pictures for macOS go too.
# - The Windows platform plugin can draw with FreeType instead of DirectWrite (fontengine=freetype),
#   which brings FreeType, 0.4 MB, into every program; the program draws with DirectWrite.
#   FreeType stays for the offscreen platform, on which the widget tests draw.
qwidget=$source_dir/src/widgets/kernel/qwidget.cpp
if grep -q 'std::stringstream s;' "$qwidget"; then
    perl -0pi -e 's/\n        std::stringstream s;\n        s << .<.\n          << q->width\(\) << .x. << q->height\(\)\n          << std::showpos << q->x\(\) << q->y\(\)\n          << .>.;\n        flags \+= s.str\(\);\n/\n        const auto signedText = [](int n) { return (n < 0 ? "" : "+") + std::to_string(n); };\n        flags += "<" + std::to_string(q->width()) + "x" + std::to_string(q->height())\n            + signedText(q->x()) + signedText(q->y()) + ">";\n/' "$qwidget"
    ! grep -q stringstream "$qwidget" ||
        { echo "build-qt: the dump of a widget in $qwidget is no longer what it was" >&2; exit 1; }
fi
to_double=$source_dir/src/3rdparty/double-conversion/double-conversion/string-to-double.cc
if grep -q 'std::locale::classic()' "$to_double"; then
    perl -0pi -e 's/  static const std::ctype<char>& cType =\n      std::use_facet<std::ctype<char> >\(std::locale::classic\(\)\);\n  return cType.tolower\(ch\);\n/  return ch >= \x27A\x27 && ch <= \x27Z\x27 ? char(ch - \x27A\x27 + \x27a\x27) : ch;\n/' "$to_double"
    ! grep -q 'std::locale' "$to_double" ||
        { echo "build-qt: the letters' case in $to_double is no longer lowered where it was" >&2; exit 1; }
fi
widgets_cmake=$source_dir/src/widgets/CMakeLists.txt
application=$source_dir/src/widgets/kernel/qapplication.cpp
if grep -q '"/qt-project.org/styles/commonstyle"' "$widgets_cmake"; then
    perl -0pi -e 's/qt_internal_add_resource\(Widgets "qstyle1?"\n    PREFIX\n        "\/qt-project.org\/styles\/(commonstyle|macstyle)"\n.*?\n\)\n//sg' "$widgets_cmake"
    perl -0pi -e 's/\n    Q_INIT_RESOURCE\(qstyle\);\n/\n/' "$application"
    ! grep -q '"/qt-project.org/styles/\(commonstyle\|macstyle\)"' "$widgets_cmake" &&
        ! grep -q 'Q_INIT_RESOURCE(qstyle)' "$application" ||
        { echo "build-qt: the style pictures in $widgets_cmake are no longer where they were" >&2; exit 1; }
fi
integration=$source_dir/src/plugins/platforms/windows/qwindowsintegration.cpp
if grep -q 'new QWindowsFontDatabaseFT;' "$integration"; then
    perl -0pi -e 's/#ifndef QT_NO_FREETYPE\n        if \(d->m_options & QWindowsIntegration::FontDatabaseFreeType\)\n            d->m_fontDatabase = new QWindowsFontDatabaseFT;\n        else\n#endif \/\/ QT_NO_FREETYPE\n//' "$integration"
    ! grep -q 'new QWindowsFontDatabaseFT;' "$integration" ||
        { echo "build-qt: the FreeType fonts in $integration are no longer where they were" >&2; exit 1; }
fi

# Qt installs its tools without the libraries only with their programs; the CMake packages that
# describe them, and the one that describes this machine's Qt, are installed here as well.
if [ ! -f "$host/.complete" ]; then
    cmake -G Ninja -S "$source_dir" -B "$work/host" -DCMAKE_INSTALL_PREFIX="$host" \
        -DCMAKE_PROJECT_QtBase_INCLUDE="$here/qt-lean-build.cmake" \
        "${common_options[@]}" "${host_options[@]}" >"$work/host-configure.log" ||
        { tail -n 30 "$work/host-configure.log" >&2; exit 1; }
    cmake --build "$work/host" --target install_tools >&2
    cmake --install "$work/host" --component Devel >/dev/null
    for targets in "$work"/host/CMakeFiles/Export/*/Qt6*ToolsTargets*.cmake; do
        name=$(basename "$targets")
        cp "$targets" "$host/lib/cmake/${name%%Targets*}/"
    done
    # The rest of their files need no install step; those the install made stay as they are.
    for package in "$work"/host/lib/cmake/Qt6*Tools "$work/host/lib/cmake/Qt6HostInfo"; do
        mkdir -p "$host/lib/cmake/$(basename "$package")"
        cp -n "$package"/*.cmake "$host/lib/cmake/$(basename "$package")/"
    done
    touch "$host/.complete"
fi

cmake -G Ninja -S "$source_dir" -B "$work/target" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH="$host" -DQT_HOST_PATH_CMAKE_DIR="$host/lib/cmake" \
    -DCMAKE_PROJECT_QtBase_INCLUDE="$here/qt-lean-build.cmake" \
    -DCMAKE_C_FLAGS="${source_names/WORK/$work} $code_options" \
    -DCMAKE_CXX_FLAGS="${source_names/WORK/$work} $code_options" \
    "${common_options[@]}" "${target_options[@]}" >"$work/target-configure.log" ||
    { tail -n 30 "$work/target-configure.log" >&2; exit 1; }
cmake --build "$work/target" >&2
cmake --install "$work/target" >/dev/null

# What each step of both builds took, for a look at where the time goes.
mkdir -p "$prefix/build-times"
for build in host target; do
    if [ -f "$work/$build/.ninja_log" ]; then
        cp "$work/$build/.ninja_log" "$prefix/build-times/$build"
    fi
done
rm -rf "$work"
find "$cache" -mindepth 1 -maxdepth 1 \( -name 'qt-*' -o -name 'work-*' \) ! -path "$prefix" \
    ! -path "$host" -exec rm -rf {} +
touch "$prefix/.complete"
echo "$prefix"
