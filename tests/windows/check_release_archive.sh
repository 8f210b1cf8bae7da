#!/usr/bin/env bash
# tests/windows/check_release_archive.sh BUILD_DIR WORK_DIR
# Runs scripts/package on the windows build BUILD_DIR (as it is, without building) into
# WORK_DIR and checks what it wrote: exactly the expected files in each archive, checksums that
# hold, the DLL and its symbols (the PDB, or the debug file of a build with gcc) being the very
# ones of BUILD_DIR (the DLL the tests ran against), the DLL naming that PDB, and the text
# files saying what a package author needs.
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
symbols=TAMOSCN_ImageFilter.pdb
[ -f "$build/server/$symbols" ] || symbols=TAMOSCN_ImageFilter.dll.debug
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
$name-debug/$symbols"
same_listing() { # same_listing ZIP EXPECTED
    local got
    got=$(listing "$1")
    [ "$got" = "$2" ] || { printf 'got:\n%s\nexpected:\n%s\n' "$got" "$2" >&2; return 1; }
}
check "release archive holds exactly its files" same_listing "$zip" "$expected_main"
check "debug archive holds exactly the symbols ($symbols)" same_listing "$debug_zip" "$expected_debug"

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
check "debug archive checksums cover the symbols" sums_cover "$dbg"
check "archives' own checksums hold" sums_hold "$work/dist"

check "the DLL is the build's (the one the tests ran against)" \
    cmp "$pkg/TAMOSCN_ImageFilter.dll" "$build/server/TAMOSCN_ImageFilter.dll"
check "the symbols are the build's" cmp "$dbg/$symbols" "$build/server/$symbols"
# The PDB as a debugger sees it: the DLL's CodeView record names it without a folder, with its
# signature and age; it holds the entry points and the engine's functions, with source lines.
# The build's objdump (GNU objdump, as for the other checks of the DLL's tables) prints the
# record's signature in the order of the GUID's text, which llvm-pdbutil prints for the PDB.
objdump=$(sed -n 's/^CMAKE_OBJDUMP:[A-Z]*=//p' "$build/CMakeCache.txt")
pdb_matches() { # pdb_matches DLL PDB
    local record summary
    record=$("${objdump:-objdump}" -p "$1" | grep -F '(format RSDS') || { echo "no RSDS record in $1" >&2; return 1; }
    summary=$(llvm-pdbutil dump -summary "$2") || return 1
    local signature age
    signature=$(sed -n 's/.*GUID: {\(.*\)}$/\1/p' <<<"$summary" | tr -d - | tr A-F a-f)
    age=$(sed -n 's/.*Age: //p' <<<"$summary")
    [ "$record" = "(format RSDS signature $signature age $age pdb TAMOSCN_ImageFilter.pdb)" ] ||
        { printf 'the DLL: %s\nthe PDB: signature %s age %s\n' "$record" "$signature" "$age" >&2; return 1; }
}
pdb_has_lines() { # pdb_has_lines PDB FUNCTION SOURCE: the function's procedure, its file's lines
    local file="C:\\TAMOSCN_ImageFilter\\${3//\//\\}"
    llvm-pdbutil dump -symbols "$1" | grep -qE "S_GPROC32 .*\`(.*::)?$2\`" &&
        llvm-pdbutil dump -l "$1" | grep -qF "$file (" ||
        { echo "no $2 with lines of $file in $1" >&2; return 1; }
}
pdb_has_exports() { # pdb_has_exports PDB: the entry points among its public symbols
    local publics name
    publics=$(llvm-pdbutil dump -publics "$1") || return 1
    for name in DllCanUnloadNow DllGetClassObject DllMain; do
        grep -qE "S_PUB32 .*\`$name\`" <<<"$publics" ||
            { echo "no public $name in $1" >&2; return 1; }
    done
}
# The PE header's timestamp is the commit's time, as objdump prints it (ctime, here in UTC).
stamped_with_commit_time() { # stamped_with_commit_time DLL
    local epoch want got
    epoch=$(cat "$build/generated/source_date_epoch.txt") || return 1
    want=$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
    got=$(TZ=UTC "${objdump:-objdump}" -p "$1" | sed -n 's/^Time\/Date\t*//p' | head -n 1)
    [ "$got" = "$want" ] || { echo "PE timestamp '$got', the commit's time is '$want'" >&2; return 1; }
}
check "the DLL's PE timestamp is the commit's time" stamped_with_commit_time "$pkg/TAMOSCN_ImageFilter.dll"
if [ "$symbols" = TAMOSCN_ImageFilter.pdb ]; then
    check "the DLL's CodeView record names the PDB, with its signature and age" \
        pdb_matches "$pkg/TAMOSCN_ImageFilter.dll" "$dbg/$symbols"
    check "the PDB holds the entry points" pdb_has_exports "$dbg/$symbols"
    check "the PDB holds DllGetClassObject with its lines" \
        pdb_has_lines "$dbg/$symbols" DllGetClassObject server/entry_points.cpp
    check "the PDB holds the engine's AdjustBitmapPage with its lines" \
        pdb_has_lines "$dbg/$symbols" AdjustBitmapPage engine/bitmap_file/bitmap_file_page.cpp
    check "the PDB holds the filter's ImageFilter::TransferCallback with its lines" \
        pdb_has_lines "$dbg/$symbols" ImageFilter::TransferCallback filter/image_filter.cpp
fi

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
