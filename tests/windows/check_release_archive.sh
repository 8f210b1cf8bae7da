#!/usr/bin/env bash
# tests/windows/check_release_archive.sh BUILD_DIR WORK_DIR
# Runs scripts/package on the windows build BUILD_DIR (as it is, without building) into
# WORK_DIR and checks what it wrote: exactly the expected files in each archive, checksums that
# hold, the DLL and debug file being the very ones of BUILD_DIR (the DLL the tests ran
# against), and the text files saying what a package author needs.
set -u
build=$(realpath "$1")
work=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)

failures=0
check() { # check DESCRIPTION COMMAND...
    if "${@:2}"; then
        echo "ok: $1"
    else
        echo "FAILED: $1" >&2
        failures=$((failures + 1))
    fi
}

rm -rf "$work"
mkdir -p "$work"
if ! "$root/scripts/package" --no-build --allow-dirty --build-dir "$build" --out "$work/dist" \
    >"$work/package.log" 2>&1; then
    cat "$work/package.log" >&2
    echo "FAILED: scripts/package" >&2
    exit 1
fi
version=$(sed -n 's/^#define TAMOSCN_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/tamoscn_version.h")
name="TAMOSCN_ImageFilter-$version-x64"
zip="$work/dist/$name.zip"
debug_zip="$work/dist/$name-debug.zip"
check "archive named for the version ($name.zip)" test -f "$zip"
check "debug archive beside it" test -f "$debug_zip"
[ -f "$zip" ] && [ -f "$debug_zip" ] || exit 1

listing() { # listing ZIP: its file names, sorted
    (cd "$work" && cmake -E tar tf "$1" | LC_ALL=C sort)
}
expected_main="$name/DEPLOYING.txt
$name/SHA256SUMS
$name/TAMOSCN_ConfigMain.ini
$name/TAMOSCN_ImageFilter.dll
$name/examples/TAMOSCN_ImageFilter-example.inf
$name/examples/TAMOSCN_ImageFilter-example.reg"
expected_debug="$name-debug/SHA256SUMS
$name-debug/TAMOSCN_ImageFilter.dll.debug"
same_listing() { # same_listing ZIP EXPECTED
    local got
    got=$(listing "$1")
    [ "$got" = "$2" ] || { printf 'got:\n%s\nexpected:\n%s\n' "$got" "$2" >&2; return 1; }
}
check "release archive holds exactly its files" same_listing "$zip" "$expected_main"
check "debug archive holds exactly the debug file" same_listing "$debug_zip" "$expected_debug"

mkdir -p "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip" && cmake -E tar xf "$debug_zip")
pkg="$work/unpacked/$name"
dbg="$work/unpacked/$name-debug"

sums_hold() { (cd "$1" && sha256sum --quiet -c SHA256SUMS); }
sums_cover() { # every file but SHA256SUMS is listed, and nothing else
    local listed present
    listed=$(sed 's/^[0-9a-f]\{64\}  //' "$1/SHA256SUMS" | LC_ALL=C sort)
    present=$(cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
    [ "$listed" = "$present" ]
}
check "release archive checksums hold" sums_hold "$pkg"
check "release archive checksums cover every file" sums_cover "$pkg"
check "debug archive checksums hold" sums_hold "$dbg"
check "archives' own checksums hold" sums_hold "$work/dist"

check "the DLL is the build's (the one the tests ran against)" \
    cmp "$pkg/TAMOSCN_ImageFilter.dll" "$build/server/TAMOSCN_ImageFilter.dll"
check "the debug file is the build's" \
    cmp "$dbg/TAMOSCN_ImageFilter.dll.debug" "$build/server/TAMOSCN_ImageFilter.dll.debug"

has() { grep -qF -- "$2" "$1" || { echo "'$2' not in $1" >&2; return 1; }; }
ini="$pkg/TAMOSCN_ConfigMain.ini"
check "sample configuration: section General" has "$ini" $'[General]\r'
check "sample configuration: the key, without braces" grep -qE '^CLSIDImageFilter=[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}'$'\r''$' "$ini"
check "sample configuration: where it goes, USB" grep -qE '^;.*\\ProgramData\\Tamo\\TamoScn_USB\\TAMOSCN_ConfigMain\.ini' "$ini"
check "sample configuration: where it goes, network" grep -qE '^;.*\\ProgramData\\Tamo\\TamoScn_NET\\TAMOSCN_ConfigMain\.ini' "$ini"
for example in "$pkg/examples/TAMOSCN_ImageFilter-example.reg" "$pkg/examples/TAMOSCN_ImageFilter-example.inf"; do
    base=$(basename "$example")
    check "$base: marked as an example" has "$example" "EXAMPLE for the package author"
    check "$base: says the DLL does no self-registration" has "$example" "does no self-registration"
    check "$base: in-process server" has "$example" "InprocServer32"
    check "$base: threading model Both" grep -qE 'ThreadingModel"?(=|,,)"Both"' "$example"
    check "$base: Windows line ends" grep -q $'\r$' "$example"
done
check "INF fragment names the driver's image processing filter" \
    grep -qE '^ImageProcessingFilter = %TAMOSCN_FILTER_CLSID%' "$pkg/examples/TAMOSCN_ImageFilter-example.inf"
inf="$pkg/examples/TAMOSCN_ImageFilter-example.inf"
check "INF fragment says who may write the configuration folder" \
    has "$inf" "SYSTEM and Administrators write, Users read"
check "INF fragment sets the configuration file's access" \
    grep -qE '^"D:P\(A;;GA;;;SY\)\(A;;GA;;;BA\)\(A;;GR;;;BU\)"'$'\r''$' "$inf"
check "INF fragment gives the installer's command for the folder" \
    grep -qE '^;   icacls "%ProgramData%\\Tamo\\TamoScn_USB" /inheritance:r /grant:r \*S-1-5-18:\(OI\)\(CI\)F \*S-1-5-32-544:\(OI\)\(CI\)F \*S-1-5-32-545:\(OI\)\(CI\)RX' "$inf"
check ".reg example is a registry file" grep -q '^Windows Registry Editor Version 5.00' "$pkg/examples/TAMOSCN_ImageFilter-example.reg"
section=$(awk '/^## Deploying in a driver package/ { on = 1 } on && /^## / && !/^## Deploying/ { exit } on' "$root/docs/deployment.md")
check "DEPLOYING.txt is the deployment section of docs/deployment.md" \
    test "$(tr -d '\r' <"$pkg/DEPLOYING.txt")" = "$section"

# Packaging the same build again gives the same archives, byte for byte.
"$root/scripts/package" --no-build --allow-dirty --build-dir "$build" --out "$work/again" >/dev/null 2>&1
check "packaging again gives the same archives" cmp "$work/dist/SHA256SUMS" "$work/again/SHA256SUMS"

if [ "$failures" -gt 0 ]; then
    echo "$failures release archive check(s) failed" >&2
    exit 1
fi
echo "release archive: all checks passed"
cmake -E tar tvf "$zip"
