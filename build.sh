#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and then starts the program or runs the tests.
#   ./build.sh run     build and start the program
#   ./build.sh test    build and run every test through CTest
#   ./build.sh build   build only
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
    local wanted missing=()
    wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tools/debian-packages)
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

build() {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build_dir"
}

case "${1:-}" in
run)
    install_missing_packages
    build
    exec "$build_dir/src/app/lottery"
    ;;
test)
    install_missing_packages
    build
    ctest --test-dir "$build_dir" --output-on-failure
    ;;
build)
    install_missing_packages
    build
    ;;
*)
    echo "usage: $0 run|test|build" >&2
    exit 2
    ;;
esac
