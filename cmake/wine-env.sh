# Sourced (POSIX sh and bash) by the Wine runner and the scripts that use Wine: this tree's
# own Wine prefix and the emulator's programs. Every Windows program of this tree runs in
# build/wine-prefix, never in the user's default prefix, so that two clones on one machine
# never see each other's files (the module's configuration file lives in the prefix).
#
#   TAMOSCN_ROOT=<source tree> . cmake/wine-env.sh
#   tamoscn_wine_env        exports WINEPREFIX (build/wine-prefix unless already set) and
#                           sets TAMOSCN_WINE (TAMOSCN_WINE_PROGRAM when set, else Debian's
#                           wine64) and TAMOSCN_WINESERVER ("" when not found)
#   tamoscn_wine_prepare    creates the prefix once, under a lock, so that programs starting
#                           together on a missing prefix never race to create it
#   tamoscn_wine_hold       starts the prefix's wineserver for good, and its services
#   tamoscn_wine_release    stops that server

tamoscn_wine_env() {
    : "${WINEPREFIX:=$TAMOSCN_ROOT/build/wine-prefix}"
    export WINEPREFIX
    TAMOSCN_WINE=""
    for tamoscn_candidate in ${TAMOSCN_WINE_PROGRAM:-} /usr/lib/wine/wine64 /usr/bin/wine64 /usr/bin/wine; do
        if [ -x "$tamoscn_candidate" ]; then
            TAMOSCN_WINE=$tamoscn_candidate
            break
        fi
    done
    TAMOSCN_WINESERVER=""
    for tamoscn_candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/bin/wineserver; do
        if [ -x "$tamoscn_candidate" ]; then
            TAMOSCN_WINESERVER=$tamoscn_candidate
            break
        fi
    done
}

tamoscn_wine_prefix_ready() { [ -f "$WINEPREFIX/system.reg" ]; }

# Returns non-zero, with the reason on stderr, when the prefix cannot be made.
tamoscn_wine_prepare() {
    tamoscn_wine_prefix_ready && return 0
    [ -n "$TAMOSCN_WINE" ] || {
        echo "wine: not installed (Debian package wine64)" >&2
        return 1
    }
    mkdir -p "$(dirname "$WINEPREFIX")" || return 1
    (
        # One creator; the others wait for it and then find the prefix made.
        if command -v flock >/dev/null 2>&1; then
            exec 9>"$WINEPREFIX.lock" && flock 9
        fi
        tamoscn_wine_prefix_ready && exit 0
        echo "wine: preparing the Wine prefix $WINEPREFIX (once; takes a few seconds)" >&2
        # No display is needed: no dialogs, no Mono or Gecko prompts, no desktop menus.
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$TAMOSCN_WINE" wineboot --init \
            </dev/null >/dev/null 2>&1 9>&-
        if [ -n "$TAMOSCN_WINESERVER" ]; then
            "$TAMOSCN_WINESERVER" -w 9>&-
        fi
        tamoscn_wine_prefix_ready || {
            echo "wine: the prefix $WINEPREFIX was not created; try:" \
                "WINEPREFIX=$WINEPREFIX $TAMOSCN_WINE wineboot --init" >&2
            exit 1
        }
    )
}

# Many short Wine processes at once would each start the prefix's wineserver or race its
# exit; one server held for a whole suite serves them all. The first program also starts the
# prefix's services, which live as long as the server: it runs here, away from any output
# pipe of a test runner, which a service would otherwise hold open.
tamoscn_wine_hold() {
    [ -n "$TAMOSCN_WINESERVER" ] || return 0
    tamoscn_wine_prepare || return 1
    "$TAMOSCN_WINESERVER" -p >/dev/null 2>&1
    "$TAMOSCN_ROOT/cmake/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1
    return 0
}

tamoscn_wine_release() {
    [ -n "$TAMOSCN_WINESERVER" ] && "$TAMOSCN_WINESERVER" -k >/dev/null 2>&1
    return 0
}
