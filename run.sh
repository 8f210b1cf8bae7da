#!/usr/bin/env bash
# The main job: sample pages through the filter, results in out/.
#
#   1. installs what is missing (scripts/bootstrap) and builds the host preset
#   2. draws the sample pages (tamoscn-chart): an 8-bit grey page and a 24-bit colour page;
#      and a JPEG page, the colour page through cjpeg (quality 85, 4:2:0); a PNG page, the
#      colour page saved as PNG by Pillow (its default level and filters); and a TIFF page,
#      the colour page with seeded noise through Pillow (LZW with the horizontal predictor)
#   3. adjusts each page with the engine alone (tamoscn-adjust)
#   4. scans each page through the filter module as the acquisition service would, when the
#      scan tool is built (tamoscn-scan): through TAMOSCN_ImageFilter.so on the host, and
#      through the real TAMOSCN_ImageFilter.dll under Wine (windows preset); the JPEG page as
#      a JPEG item (--format jpeg), the PNG page as a PNG item (--format png), the TIFF
#      page as a TIFF item (--format tiff)
#   5. writes a before-and-after PNG per page (and per route in out/compare/); the JPEG
#      page's decoded by djpeg, the PNG page's read by Pillow, the TIFF page's by Pillow
#
# Usage: ./run.sh [--brightness N] [--contrast N] [--no-windows] [--help]
#   N from -1000 to 1000 (1000 is full scale), passed on to every tool;
#   defaults: brightness 150, contrast 300; --no-windows skips the Wine
#   route. Exit status: 0 when every step that ran succeeded, 1 otherwise, 2 bad usage.
set -u

cd "$(dirname "$0")"
ROOT=$(pwd)

brightness=150
contrast=300
windows=1
while [ $# -gt 0 ]; do
    case "$1" in
        --brightness | --contrast)
            [ $# -ge 2 ] && [[ "$2" =~ ^[-+]?[0-9]+$ ]] ||
                { echo "run.sh: $1 takes a whole number" >&2; exit 2; }
            # The tools' own range, checked before anything is installed or built: leading
            # zeros dropped, more than four digits is out of range (and never overflows).
            digits=${2#[-+]}
            digits=${digits#"${digits%%[!0]*}"}
            if [ ${#digits} -gt 4 ] || [ $((10#${digits:-0})) -gt 1000 ]; then
                echo "run.sh: $1 runs from -1000 to 1000, not $2" >&2
                exit 2
            fi
            if [ "$1" = --brightness ]; then brightness=$2; else contrast=$2; fi
            shift 2
            ;;
        --no-windows) windows=0; shift ;;
        -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    esac
done

OUT="$ROOT/out"
LOGS="$OUT/logs"
HOST="$ROOT/build/host"
WIN="$ROOT/build/windows"
PAGES=(grey colour)
# The JPEG sample page: the colour page as a scanner that sends JPEG would (cjpeg).
JPEG_PAGE=colour
# The PNG sample page: the colour page as a scanner that sends PNG would (Pillow).
PNG_PAGE=colour
PYTHON=/usr/bin/python3
# The TIFF sample page: the colour page as a scanner that sends TIFF would (with a little
# seeded noise, through Pillow, LZW with the horizontal predictor).
TIFF_PAGE=colour
# The class id that the sample driver package names in its configuration file.
CLASS_ID="5D1C2A9E-7B3F-4E60-9A1D-0C8E2F4B6A73"
export WINEDEBUG=${WINEDEBUG:--all}
TAMOSCN_ROOT=$ROOT
# A Wine prefix of this script's own: ./test.sh's windows suite, which may run beside it,
# writes and removes configuration files in build/wine-prefix and stops its server when done.
: "${WINEPREFIX:=$ROOT/build/wine-prefix-run}"
export WINEPREFIX
. "$ROOT/cmake/wine-env.sh"
tamoscn_wine_env
# out/ and the host build are this run's until it ends; the windows folder while it builds
# and scans (a ./test.sh or a second ./run.sh beside it waits for them).
. "$ROOT/scripts/lib/build-trees.sh"

failures=()
step() { printf '\n== %s\n' "$*"; }
note() { printf '   %s\n' "$*"; }
failed() {
    failures+=("$1")
    note "FAILED: $1${2:+ (log: ${2#"$ROOT"/})}"
}

# Runs a command with its output in a log; shows the log's tail when it fails.
logged() { # logged LOG command...
    local log=$1
    shift
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    tail -n 15 "$log" | sed 's/^/   | /'
    return 1
}

# --- 1. set-up and host build -------------------------------------------------------------
step "installing what is missing"
scripts/bootstrap || { echo "run.sh: bootstrap failed" >&2; exit 1; }
tamoscn_tree_lock out || exit 1
rm -rf "$OUT"
mkdir -p "$OUT/pages" "$LOGS"

step "building the host preset (build/host)"
tamoscn_tree_lock host || exit 1
if ! logged "$LOGS/host-configure.log" cmake --preset host ||
    ! logged "$LOGS/host-build.log" cmake --build "$HOST" -j "$(nproc)"; then
    echo "run.sh: the host build failed (logs in out/logs/)" >&2
    exit 1
fi
CHART="$HOST/tools/tamoscn-chart/tamoscn-chart"
ADJUST="$HOST/tools/tamoscn-adjust/tamoscn-adjust"
SCAN="$HOST/tools/tamoscn-scan/tamoscn-scan"
MODULE="$HOST/server/TAMOSCN_ImageFilter.so"
for built in "$CHART" "$ADJUST" "$SCAN" "$MODULE"; do
    [ -f "$built" ] || { echo "run.sh: the host build gave no $built" >&2; exit 1; }
done

# --- 2. the sample pages ------------------------------------------------------------------
step "drawing the sample pages (letter size at 100 dpi)"
for page in "${PAGES[@]}"; do
    if logged "$LOGS/chart-$page.log" "$CHART" "$page" "$OUT/pages/$page.bmp" --size 850x1100 \
        --dpi 100; then
        note "$(sed 's/^wrote //; s|'"$ROOT"'/||' "$LOGS/chart-$page.log")"
    else
        failed "drawing the $page page" "$LOGS/chart-$page.log"
    fi
done
jpeg=0
if logged "$LOGS/cjpeg-$JPEG_PAGE.log" sh -c 'cjpeg -quality 85 -sample 2x2 "$1" >"$2"' cjpeg \
    "$OUT/pages/$JPEG_PAGE.bmp" "$OUT/pages/$JPEG_PAGE.jpg"; then
    jpeg=1
    note "out/pages/$JPEG_PAGE.jpg: the $JPEG_PAGE page as a JPEG (cjpeg, quality 85, 4:2:0, $(stat -c %s "$OUT/pages/$JPEG_PAGE.jpg") bytes)"
else
    failed "making the JPEG page (cjpeg)" "$LOGS/cjpeg-$JPEG_PAGE.log"
fi
png=0
if logged "$LOGS/png-$PNG_PAGE.log" "$PYTHON" -c \
    'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], dpi=(100, 100))' \
    "$OUT/pages/$PNG_PAGE.bmp" "$OUT/pages/$PNG_PAGE.png"; then
    png=1
    note "out/pages/$PNG_PAGE.png: the $PNG_PAGE page as a PNG (Pillow, $(stat -c %s "$OUT/pages/$PNG_PAGE.png") bytes)"
else
    failed "making the PNG page (Pillow)" "$LOGS/png-$PNG_PAGE.log"
fi

tiff=0
# A scanner's page carries sensor noise (seeded: the same file every run), which the chart
# alone lacks.
if logged "$LOGS/tiff-$TIFF_PAGE.log" /usr/bin/python3 -c 'import sys
import numpy as np
from PIL import Image
page = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.int16)
noise = np.random.default_rng(37).integers(-3, 4, size=page.shape)
page = np.clip(page + noise, 0, 255).astype(np.uint8)
Image.fromarray(page).save(sys.argv[2], compression="tiff_lzw", tiffinfo={317: 2})' \
    "$OUT/pages/$TIFF_PAGE.bmp" "$OUT/pages/$TIFF_PAGE.tif"; then
    tiff=1
    note "out/pages/$TIFF_PAGE.tif: the $TIFF_PAGE page as a TIFF (seeded noise, LZW with predictor, $(stat -c %s "$OUT/pages/$TIFF_PAGE.tif") bytes)"
else
    failed "making the TIFF page (Pillow)" "$LOGS/tiff-$TIFF_PAGE.log"
fi

# Each route records the folder of its results; the last one that ran gives the pictures.
# The routes that adjusted the JPEG page too, the PNG page and the TIFF page.
routes=()
jpeg_routes=()
png_routes=()
tiff_routes=()

# --- 3. the engine alone ------------------------------------------------------------------
route_adjust() {
    step "adjusting with the engine alone (tamoscn-adjust, brightness $brightness, contrast $contrast)"
    mkdir -p "$OUT/adjust"
    local page ok=1
    for page in "${PAGES[@]}"; do
        if logged "$LOGS/adjust-$page.log" "$ADJUST" --brightness "$brightness" \
            --contrast "$contrast" "$OUT/pages/$page.bmp" "$OUT/adjust/$page.bmp"; then
            note "$page: out/adjust/$page.bmp ($(stat -c %s "$OUT/adjust/$page.bmp") bytes)"
        else
            failed "tamoscn-adjust on the $page page" "$LOGS/adjust-$page.log"
            ok=0
        fi
    done
    [ "$ok" = 0 ] || routes+=(adjust)
    if [ "$png" = 1 ]; then
        if logged "$LOGS/adjust-$PNG_PAGE-png.log" "$ADJUST" --brightness "$brightness" \
            --contrast "$contrast" "$OUT/pages/$PNG_PAGE.png" "$OUT/adjust/$PNG_PAGE.png"; then
            note "PNG page: out/adjust/$PNG_PAGE.png ($(stat -c %s "$OUT/adjust/$PNG_PAGE.png") bytes)"
            png_routes+=(adjust)
        else
            failed "tamoscn-adjust on the PNG page" "$LOGS/adjust-$PNG_PAGE-png.log"
        fi
    fi
    if [ "$jpeg" = 1 ]; then
        if logged "$LOGS/adjust-$JPEG_PAGE-jpeg.log" "$ADJUST" --brightness "$brightness" \
            --contrast "$contrast" "$OUT/pages/$JPEG_PAGE.jpg" "$OUT/adjust/$JPEG_PAGE.jpg"; then
            note "JPEG page: out/adjust/$JPEG_PAGE.jpg ($(stat -c %s "$OUT/adjust/$JPEG_PAGE.jpg") bytes)"
            jpeg_routes+=(adjust)
        else
            failed "tamoscn-adjust on the JPEG page" "$LOGS/adjust-$JPEG_PAGE-jpeg.log"
        fi
    fi
    if [ "$tiff" = 1 ]; then
        if logged "$LOGS/adjust-$TIFF_PAGE-tiff.log" "$ADJUST" --brightness "$brightness" \
            --contrast "$contrast" "$OUT/pages/$TIFF_PAGE.tif" "$OUT/adjust/$TIFF_PAGE.tif"; then
            note "TIFF page: out/adjust/$TIFF_PAGE.tif ($(stat -c %s "$OUT/adjust/$TIFF_PAGE.tif") bytes)"
            tiff_routes+=(adjust)
        else
            failed "tamoscn-adjust on the TIFF page" "$LOGS/adjust-$TIFF_PAGE-tiff.log"
        fi
    fi
}

# --- 4. simulated scans through the module ------------------------------------------------
# scan_pages NAME RUNNER... : one transfer per page and a preview of the grey page, through
# the scan tool given by RUNNER (the tool, or Wine and the tool, with its module options).
scan_pages() {
    local name=$1
    shift
    mkdir -p "$OUT/$name"
    local page ok=1 config=(--write-config "$CLASS_ID")
    for page in "${PAGES[@]}"; do
        if "$@" "${config[@]}" --brightness "$brightness" --contrast "$contrast" \
            --resolution 100 "$OUT/pages/$page.bmp" "$OUT/$name/$page.bmp" \
            >"$LOGS/$name-$page.log" 2>&1; then
            note "$page: out/$name/$page.bmp; what the application saw:"
            grep -E 'message|status|end-of-stream|saved' "$LOGS/$name-$page.log" |
                tr '\r' '\n' | grep -v '^$' | tail -n 4 | sed 's/^/     /'
        else
            tail -n 15 "$LOGS/$name-$page.log" | sed 's/^/   | /'
            failed "$name scan of the $page page" "$LOGS/$name-$page.log"
            ok=0
        fi
    done
    # A preview of the page's upper left quarter, as a scanning application asks for one.
    if "$@" --preview --brightness "$brightness" --contrast "$contrast" --resolution 100 \
        --scan-area 0,0,425,550 "$OUT/pages/grey.bmp" "$OUT/$name/grey-preview.bmp" \
        >"$LOGS/$name-preview.log" 2>&1; then
        note "preview of the grey page's upper left quarter: out/$name/grey-preview.bmp"
    else
        tail -n 15 "$LOGS/$name-preview.log" | sed 's/^/   | /'
        failed "$name preview" "$LOGS/$name-preview.log"
        ok=0
    fi
    [ "$ok" = 0 ] || routes+=("$name")
    # The PNG page as a PNG item: buffered as it arrives (the application told 0 bytes
    # meanwhile), adjusted and kept PNG at its end of stream.
    if [ "$png" = 1 ]; then
        if "$@" "${config[@]}" --format png --brightness "$brightness" --contrast "$contrast" \
            --resolution 100 "$OUT/pages/$PNG_PAGE.png" "$OUT/$name/$PNG_PAGE.png" \
            >"$LOGS/$name-$PNG_PAGE-png.log" 2>&1; then
            note "PNG page: out/$name/$PNG_PAGE.png; what the application saw:"
            grep -E 'message|status|end-of-stream|saved' "$LOGS/$name-$PNG_PAGE-png.log" |
                tr '\r' '\n' | grep -v '^$' | tail -n 4 | sed 's/^/     /'
            png_routes+=("$name")
        else
            tail -n 15 "$LOGS/$name-$PNG_PAGE-png.log" | sed 's/^/   | /'
            failed "$name scan of the PNG page" "$LOGS/$name-$PNG_PAGE-png.log"
        fi
    fi
    # The JPEG page as a JPEG item: buffered as it arrives (the application told 0 bytes
    # meanwhile), adjusted and kept JPEG at its end of stream.
    if [ "$jpeg" = 1 ]; then
        if "$@" "${config[@]}" --format jpeg --brightness "$brightness" --contrast "$contrast" \
            --resolution 100 "$OUT/pages/$JPEG_PAGE.jpg" "$OUT/$name/$JPEG_PAGE.jpg" \
            >"$LOGS/$name-$JPEG_PAGE-jpeg.log" 2>&1; then
            note "JPEG page: out/$name/$JPEG_PAGE.jpg; what the application saw:"
            grep -E 'message|status|end-of-stream|saved' "$LOGS/$name-$JPEG_PAGE-jpeg.log" |
                tr '\r' '\n' | grep -v '^$' | tail -n 4 | sed 's/^/     /'
            jpeg_routes+=("$name")
        else
            tail -n 15 "$LOGS/$name-$JPEG_PAGE-jpeg.log" | sed 's/^/   | /'
            failed "$name scan of the JPEG page" "$LOGS/$name-$JPEG_PAGE-jpeg.log"
        fi
    fi
    # The TIFF page as a TIFF item, the same way, kept TIFF in its own compression.
    if [ "$tiff" = 1 ]; then
        if "$@" "${config[@]}" --format tiff --brightness "$brightness" --contrast "$contrast" \
            --resolution 100 "$OUT/pages/$TIFF_PAGE.tif" "$OUT/$name/$TIFF_PAGE.tif" \
            >"$LOGS/$name-$TIFF_PAGE-tiff.log" 2>&1; then
            note "TIFF page: out/$name/$TIFF_PAGE.tif; what the application saw:"
            grep -E 'message|status|end-of-stream|saved' "$LOGS/$name-$TIFF_PAGE-tiff.log" |
                tr '\r' '\n' | grep -v '^$' | tail -n 4 | sed 's/^/     /'
            tiff_routes+=("$name")
        else
            tail -n 15 "$LOGS/$name-$TIFF_PAGE-tiff.log" | sed 's/^/   | /'
            failed "$name scan of the TIFF page" "$LOGS/$name-$TIFF_PAGE-tiff.log"
        fi
    fi
}

route_scan_host() {
    step "scanning through the filter module, host build (TAMOSCN_ImageFilter.so)"
    # The module finds its package variant from its folder and its class id in that
    # variant's configuration file, here under a folder of the run's own.
    local package="$OUT/package/TamoScn_USB"
    mkdir -p "$package" "$OUT/appdata"
    cp "$MODULE" "$package/"
    scan_pages scan-host "$SCAN" --module "$package/TAMOSCN_ImageFilter.so" \
        --config-folder "$OUT/appdata"
}

route_scan_windows() {
    if [ "$windows" = 0 ]; then
        note "Windows route skipped (--no-windows)"
        return
    fi
    step "building the Windows scan tool and module (build/windows, mingw-w64)"
    tamoscn_tree_lock windows || { failed "the Windows build (its folder's lock)"; return; }
    if ! logged "$LOGS/windows-configure.log" cmake --preset windows ||
        ! logged "$LOGS/windows-build.log" cmake --build "$WIN" -j "$(nproc)" --target tamoscn-scan; then
        failed "the Windows build" "$LOGS/windows-build.log"
        return
    fi
    local scan="$WIN/tools/tamoscn-scan/tamoscn-scan.exe" module="$WIN/server/TAMOSCN_ImageFilter.dll"
    if [ ! -f "$scan" ] || [ ! -f "$module" ]; then
        failed "the Windows build gave no tamoscn-scan.exe or TAMOSCN_ImageFilter.dll"
        return
    fi
    step "scanning through the real DLL under Wine (TAMOSCN_ImageFilter.dll)"
    local package="$OUT/package-windows/TamoScn_USB"
    mkdir -p "$package"
    cp "$module" "$package/"
    # Under Wine the module reads the common application-data folder of this script's prefix
    # (build/wine-prefix-run); the configuration file written there for this run is removed
    # afterwards unless it was there.
    local prefix="$WINEPREFIX"
    local ini="$prefix/drive_c/ProgramData/Tamo/TamoScn_USB/TAMOSCN_ConfigMain.ini" had_ini=0
    [ -f "$ini" ] && had_ini=1
    scan_pages scan-windows cmake/wine-run.sh "$scan" --module "$package/TAMOSCN_ImageFilter.dll"
    [ "$had_ini" = 1 ] || rm -f "$ini"
    tamoscn_tree_unlock windows
}

route_adjust
route_scan_host
route_scan_windows

# --- 5. before and after ------------------------------------------------------------------
step "before-and-after pictures"
if [ ${#routes[@]} -eq 0 ]; then
    failed "no route produced adjusted pages"
else
    mkdir -p "$OUT/compare"
    for route in "${routes[@]}"; do
        for page in "${PAGES[@]}"; do
            logged "$LOGS/compare-$route-$page.log" "$CHART" compare "$OUT/pages/$page.bmp" \
                "$OUT/$route/$page.bmp" "$OUT/compare/$page-$route.png" ||
                failed "comparing the $page page ($route)" "$LOGS/compare-$route-$page.log"
        done
    done
    main_route=${routes[${#routes[@]} - 1]}
    for page in "${PAGES[@]}"; do
        if [ -f "$OUT/compare/$page-$main_route.png" ]; then
            cp "$OUT/compare/$page-$main_route.png" "$OUT/$page-before-after.png"
            note "out/$page-before-after.png (left: the page, right: $main_route)"
        fi
    done
    # The grey tone table and the colour level table are exact arithmetic, with no platform
    # code touching a level: every route must give the same bytes for both pages (the colour
    # page is a plain 24-bit one, read in place by the engine, the module and the DLL alike).
    for page in "${PAGES[@]}"; do
        for route in "${routes[@]}"; do
            [ "$route" = "${routes[0]}" ] && continue
            if cmp -s "$OUT/${routes[0]}/$page.bmp" "$OUT/$route/$page.bmp"; then
                note "$page page: $route identical to ${routes[0]}"
            else
                note "$page page: $route DIFFERS from ${routes[0]}"
                failures+=("$page page $route differs from ${routes[0]}")
            fi
        done
    done
fi
# The JPEG page: decoded by djpeg (libjpeg-turbo) for the pictures, and the same JPEG bytes
# from every route (the engine's own decoder and writer, integer arithmetic throughout).
if [ ${#jpeg_routes[@]} -gt 0 ]; then
    decoded="$OUT/compare/decoded"
    mkdir -p "$decoded"
    if logged "$LOGS/djpeg-$JPEG_PAGE.log" sh -c 'djpeg -bmp "$1" >"$2"' djpeg \
        "$OUT/pages/$JPEG_PAGE.jpg" "$decoded/$JPEG_PAGE-jpeg.bmp"; then
        for route in "${jpeg_routes[@]}"; do
            if logged "$LOGS/compare-$route-$JPEG_PAGE-jpeg.log" sh -c \
                'djpeg -bmp "$1" >"$2" && "$3" compare "$4" "$2" "$5"' compare \
                "$OUT/$route/$JPEG_PAGE.jpg" "$decoded/$JPEG_PAGE-jpeg-$route.bmp" "$CHART" \
                "$decoded/$JPEG_PAGE-jpeg.bmp" "$OUT/compare/$JPEG_PAGE-jpeg-$route.png"; then
                :
            else
                failed "comparing the JPEG page ($route)" "$LOGS/compare-$route-$JPEG_PAGE-jpeg.log"
            fi
        done
        main_route=${jpeg_routes[${#jpeg_routes[@]} - 1]}
        if [ -f "$OUT/compare/$JPEG_PAGE-jpeg-$main_route.png" ]; then
            cp "$OUT/compare/$JPEG_PAGE-jpeg-$main_route.png" "$OUT/jpeg-before-after.png"
            note "out/jpeg-before-after.png (left: the JPEG page, right: $main_route; decoded by djpeg)"
        fi
    else
        failed "decoding the JPEG page (djpeg)" "$LOGS/djpeg-$JPEG_PAGE.log"
    fi
    for route in "${jpeg_routes[@]}"; do
        [ "$route" = "${jpeg_routes[0]}" ] && continue
        if cmp -s "$OUT/${jpeg_routes[0]}/$JPEG_PAGE.jpg" "$OUT/$route/$JPEG_PAGE.jpg"; then
            note "JPEG page: $route identical to ${jpeg_routes[0]}"
        else
            note "JPEG page: $route DIFFERS from ${jpeg_routes[0]}"
            failures+=("JPEG page $route differs from ${jpeg_routes[0]}")
        fi
    done
fi
# The PNG page: read by Pillow for the pictures, and the same PNG bytes from every route (the
# engine's own reader and writer, exact tables, zlib at the same levels).
if [ ${#png_routes[@]} -gt 0 ]; then
    decoded="$OUT/compare/decoded"
    mkdir -p "$decoded"
    to_bmp='import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2])'
    for route in "${png_routes[@]}"; do
        if logged "$LOGS/compare-$route-$PNG_PAGE-png.log" sh -c \
            '"$1" -c "$2" "$3" "$4" && "$5" compare "$6" "$4" "$7"' compare "$PYTHON" "$to_bmp" \
            "$OUT/$route/$PNG_PAGE.png" "$decoded/$PNG_PAGE-png-$route.bmp" "$CHART" \
            "$OUT/pages/$PNG_PAGE.bmp" "$OUT/compare/$PNG_PAGE-png-$route.png"; then
            :
        else
            failed "comparing the PNG page ($route)" "$LOGS/compare-$route-$PNG_PAGE-png.log"
        fi
    done
    main_route=${png_routes[${#png_routes[@]} - 1]}
    if [ -f "$OUT/compare/$PNG_PAGE-png-$main_route.png" ]; then
        cp "$OUT/compare/$PNG_PAGE-png-$main_route.png" "$OUT/png-before-after.png"
        note "out/png-before-after.png (left: the PNG page, right: $main_route; read by Pillow)"
    fi
    for route in "${png_routes[@]}"; do
        [ "$route" = "${png_routes[0]}" ] && continue
        if cmp -s "$OUT/${png_routes[0]}/$PNG_PAGE.png" "$OUT/$route/$PNG_PAGE.png"; then
            note "PNG page: $route identical to ${png_routes[0]}"
        else
            note "PNG page: $route DIFFERS from ${png_routes[0]}"
            failures+=("PNG page $route differs from ${png_routes[0]}")
        fi
    done
fi

# The TIFF page: decoded by Pillow (libtiff) for the pictures, and the same TIFF bytes from
# every route.
if [ ${#tiff_routes[@]} -gt 0 ]; then
    decoded="$OUT/compare/decoded"
    mkdir -p "$decoded"
    to_bmp='import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2], "BMP")'
    if logged "$LOGS/decode-$TIFF_PAGE-tiff.log" /usr/bin/python3 -c "$to_bmp" \
        "$OUT/pages/$TIFF_PAGE.tif" "$decoded/$TIFF_PAGE-tiff.bmp"; then
        for route in "${tiff_routes[@]}"; do
            if ! logged "$LOGS/compare-$route-$TIFF_PAGE-tiff.log" sh -c \
                '/usr/bin/python3 -c "$1" "$2" "$3" && "$4" compare "$5" "$3" "$6"' compare \
                "$to_bmp" "$OUT/$route/$TIFF_PAGE.tif" "$decoded/$TIFF_PAGE-tiff-$route.bmp" \
                "$CHART" "$decoded/$TIFF_PAGE-tiff.bmp" "$OUT/compare/$TIFF_PAGE-tiff-$route.png"; then
                failed "comparing the TIFF page ($route)" "$LOGS/compare-$route-$TIFF_PAGE-tiff.log"
            fi
        done
        main_route=${tiff_routes[${#tiff_routes[@]} - 1]}
        if [ -f "$OUT/compare/$TIFF_PAGE-tiff-$main_route.png" ]; then
            cp "$OUT/compare/$TIFF_PAGE-tiff-$main_route.png" "$OUT/tiff-before-after.png"
            note "out/tiff-before-after.png (left: the TIFF page, right: $main_route; decoded by Pillow)"
        fi
    else
        failed "decoding the TIFF page (Pillow)" "$LOGS/decode-$TIFF_PAGE-tiff.log"
    fi
    for route in "${tiff_routes[@]}"; do
        [ "$route" = "${tiff_routes[0]}" ] && continue
        if cmp -s "$OUT/${tiff_routes[0]}/$TIFF_PAGE.tif" "$OUT/$route/$TIFF_PAGE.tif"; then
            note "TIFF page: $route identical to ${tiff_routes[0]}"
        else
            note "TIFF page: $route DIFFERS from ${tiff_routes[0]}"
            failures+=("TIFF page $route differs from ${tiff_routes[0]}")
        fi
    done
fi

step "done"
note "sample pages:   out/pages/"
for route in "${routes[@]}"; do note "results:        out/$route/"; done
note "side by side:   out/*-before-after.png (the JPEG page: out/jpeg-before-after.png), out/compare/"
note "                the PNG page: out/png-before-after.png"
note "                the TIFF page: out/tiff-before-after.png"
note "logs:           out/logs/"
if [ ${#failures[@]} -gt 0 ]; then
    printf '\nrun.sh: %d step(s) failed:\n' "${#failures[@]}"
    printf '  - %s\n' "${failures[@]}"
    exit 1
fi
