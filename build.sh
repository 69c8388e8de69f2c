#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and then starts the program or runs the tests.
#   ./build.sh run     build and start the program
#   ./build.sh test    build (with the page for browsers) and run every test through CTest, then
#                      build again with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
#                      with a fuzzing run of the range check) and run every test there too
#   ./build.sh package build the Debian package the Debian way, check it with lintian, and leave
#                      the .deb and .changes (with the source package) in dist/
#   ./build.sh windows build the program and its installer for 64-bit Windows (with a static Qt that
#                      is built once from Debian's source into ~/.cache), run their tests under
#                      wine, and leave both in dist/
#   ./build.sh web     build the page for browsers, one HTML file that works offline, and the same
#                      as a folder for a web server, which installs as an app; leave both in dist/
#   ./build.sh build   build only
# package, windows and web write dist/SHA256SUMS too, the checksums of all the files in dist/ and
# its folders.
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
sanitize_dir=build-sanitize
windows_dir=build-windows

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whatever is missing from the named lists in tools/packages.
install_missing_packages() {
    local wanted missing=() list
    wanted=$(for list in "$@"; do sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "tools/packages/$list"; done)
    for package in $wanted; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != installed ]; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Extra options configure the build further, such as -DLOTTERY_WEB=ON.
build() {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$build_dir"
}

# Timing tests mostly wait on timers, so they share the cores well.
run_tests() {
    ctest --test-dir "$1" --output-on-failure --parallel 4
}

test_sanitized() {
    CC=clang CXX=clang++ cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLOTTERY_SANITIZE=ON >/dev/null
    cmake --build "$sanitize_dir"
    # Any report fails the process (leaks included, as ASan checks them by default on Linux).
    LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions" UBSAN_OPTIONS=print_stacktrace=1 \
        run_tests "$sanitize_dir"
}

# dpkg-buildpackage writes next to the source directory, so it builds a copy of the tree.
build_package() {
    local work=build-package version
    version=$(dpkg-parsechangelog -S Version)
    rm -rf "$work" dist
    mkdir -p "$work/lottery-$version" dist
    tar -c --exclude=./build --exclude='./build-*' --exclude=./dist --exclude=./.git . |
        tar -x -C "$work/lottery-$version"
    (cd "$work/lottery-$version" && dpkg-buildpackage -us -uc -j"$(nproc)")
    find "$work" -maxdepth 1 -type f -exec mv -t dist {} +
    rm -rf "$work"
    # AppStream 1.0 (Debian 13) warns that the metainfo names no homepage; the program has none.
    # Debian 12's lintian does not know the tag, so neither an override nor this can name it there.
    local accepted=()
    if dpkg --compare-versions "$(appstreamcli --version | grep -o '[0-9][0-9.]*' | head -n 1)" \
        ge 1.0; then
        accepted=(--suppress-tags appstream-metadata-validation-failed)
    fi
    lintian -EIL +pedantic --fail-on error,warning "${accepted[@]}" dist/lottery_*.changes
    write_checksums
}

build_windows() {
    local qt version
    qt=$(windows/build-qt.sh)
    # A build made with another Qt, which the cache may no longer hold, starts anew.
    if [ "$(cat "$windows_dir/qt-prefix" 2>/dev/null)" != "$qt" ]; then
        rm -rf "$windows_dir"
    fi
    "$qt/bin/qt-cmake" -S . -B "$windows_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/windows/mingw-w64-x86_64.cmake" >/dev/null
    echo "$qt" >"$windows_dir/qt-prefix"
    cmake --build "$windows_dir"
    run_tests "$windows_dir"
    version=$(sed -n 's/^project(lottery VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    mkdir -p dist
    cp "$windows_dir/lottery.exe" "dist/lottery-$version-windows-x64.exe"
    cp "$windows_dir/windows/lottery-$version-windows-x64-setup.exe" dist/
    write_checksums
    local file
    for file in "dist/lottery-$version-windows-x64.exe" "dist/lottery-$version-windows-x64-setup.exe"; do
        stat -c %s "$file" | awk -v file="$file" '{printf "%s: %d bytes (%.2f MiB)\n", file, $1, $1 / 1048576}'
    done
}

build_web() {
    local version
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOTTERY_WEB=ON >/dev/null
    cmake --build "$build_dir" --target web_page web_app
    version=$(sed -n 's/^project(lottery VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    mkdir -p dist
    cp "$build_dir/web/lottery-$version.html" dist/
    rm -rf "dist/lottery-$version-web"
    cp -r "$build_dir/web/lottery-$version-web" dist/
    write_checksums
}

# Every file in dist/ and its folders with its SHA-256, in the form that sha256sum -c reads, in
# an order that does not depend on the locale.
write_checksums() {
    rm -f dist/SHA256SUMS
    (cd dist && find . -type f ! -name SHA256SUMS.new -printf '%P\0' | LC_ALL=C sort -z |
        xargs -0 sha256sum -- >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
    ls -lR dist
    cat dist/SHA256SUMS
}

case "${1:-}" in
run)
    install_missing_packages run
    build
    exec "$build_dir/src/app/lottery"
    ;;
test)
    install_missing_packages run test web
    # The page's tests run on Node.js; a machine that has one with its own npm keeps it.
    command -v npm >/dev/null || install_missing_packages node
    build -DLOTTERY_WEB=ON
    run_tests "$build_dir"
    test_sanitized
    ;;
package)
    install_missing_packages run package
    build_package
    ;;
windows)
    install_missing_packages windows
    build_windows
    ;;
web)
    install_missing_packages run web
    build_web
    ;;
build)
    install_missing_packages run
    build
    ;;
*)
    echo "usage: $0 run|test|package|windows|web|build" >&2
    exit 2
    ;;
esac
