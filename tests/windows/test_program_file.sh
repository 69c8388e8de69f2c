#!/usr/bin/env bash
# The Windows program is one file that runs anywhere: a 64-bit GUI program (no console window)
# that imports nothing but Windows' own DLLs, with its icon, version resource and manifest.
set -euo pipefail
program=$1

headers=$(x86_64-w64-mingw32-objdump -p "$program")
fail() { echo "$program: $*"; exit 1; }

grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not PE32+"
grep -q '^Subsystem[[:space:]]*00000002' <<<"$headers" || fail "not a Windows GUI program"

# Windows' own DLLs, and the API sets that stand for them; no Qt, C++ runtime or threads DLL.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|imm32|winmm|uxtheme|dwmapi|version|ws2_32|shlwapi|shcore|uuid|setupapi|authz|netapi32|userenv|wtsapi32|d2d1|d3d11|d3d12|d3d9|dxgi|dwrite|dcomp|msvcrt|ucrtbase|bcrypt|ntdll|mpr|rpcrt4|secur32|crypt32|comctl32|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
echo "imports:" $imports
others=$(grep -Ev "$system_dlls" <<<"$imports" || true)
[ -z "$others" ] || fail "imports DLLs that Windows does not have: $others"

# The draws' random source is Windows' own cryptographic one, RtlGenRandom, which advapi32.dll
# exports under this name.
grep -q 'SystemFunction036' <<<"$headers" || fail "does not use RtlGenRandom"

resources=$(wrestool --list "$program")
echo "$resources"
grep -q -- '--type=14' <<<"$resources" || fail "no icon"
grep -q -- '--type=16' <<<"$resources" || fail "no version resource"
grep -q -- '--type=24' <<<"$resources" || fail "no manifest"
# The icon, from 16 px for title bars up to 256 px for Explorer's largest view.
icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
wrestool --extract --type=14 "$program" >"$icon"
sizes=$(icotool --list "$icon" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
echo "icon sizes: $sizes"
[[ " $sizes" == *" 16 "* && "$sizes" == *" 256 " ]] || fail "the icon lacks 16 or 256 px"
version=$(wrestool --extract --type=16 --raw "$program" | iconv -f UTF-16LE -t UTF-8 -c | tr '\0' ' ')
for field in ProductName FileDescription ProductVersion LegalCopyright; do
    grep -q "$field" <<<"$version" || fail "the version resource has no $field"
done
grep -q '抽籤' <<<"$version" || fail "the version resource does not name the program"
echo "$program: a Windows GUI program with its icon, version and manifest, importing system DLLs only"
