#!/bin/sh
# Runs a Windows program of the cross build under Wine, quietly, in this tree's own prefix
# (build/wine-prefix unless WINEPREFIX is set; made on first use). "wine-run.sh --prefix"
# prints the prefix instead.
#
# Now and then the emulator fails to start a program at all: the loader cannot map the shared
# user data at its fixed address (an address-space conflict at process start; it reports
# "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"
# and exits with status 1 before the program's first instruction). The runner keeps that
# error channel on, recognises the failure and starts the program again, a few times, saying
# so on stderr. A program that started is never run again, whatever its result.
# Environment: WINEDEBUG (default -all; the loader's error channel is added to it),
# TAMOSCN_WINE_STARTS (how many starts to try, default 4).
TAMOSCN_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$TAMOSCN_ROOT/cmake/wine-env.sh"
tamoscn_wine_env
# The prefix the programs run in, for scripts that look into its folders.
if [ "${1:-}" = --prefix ]; then
    echo "$WINEPREFIX"
    exit 0
fi
[ -n "$TAMOSCN_WINE" ] || {
    echo "wine-run.sh: Wine is not installed (Debian package wine64)" >&2
    exit 127
}
tamoscn_wine_prepare || exit 127

WINEDEBUG="${WINEDEBUG:--all},err+virtual"
export WINEDEBUG
# No desktop menus or file associations written into the user's home for a test's programs.
case "${WINEDLLOVERRIDES:-}" in
    *winemenubuilder*) ;;
    *) WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
esac
export WINEDLLOVERRIDES
starts=${TAMOSCN_WINE_STARTS:-4}

start_failure_line='err:virtual:virtual_alloc_first_teb'
start_failure_status=1

# Address-space randomisation off for the emulator (setarch -R): the conflict then does not
# arise (measured: 2 starts in 9,000 failed with it on, none in 9,000 with it off). Where the
# personality cannot be set, Wine runs as it is.
launcher=""
machine=$(uname -m)
if command -v setarch >/dev/null 2>&1 && setarch "$machine" -R true 2>/dev/null; then
    launcher="setarch $machine -R"
fi

errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 127
# The program's stderr is kept until it ends; a runner stopped early (a test timeout) still
# passes on what it had.
trap 'grep -v "$start_failure_line" "$errors" >&2; rm -f "$errors"; exit 143' TERM INT HUP

attempt=1
while :; do
    $launcher "$TAMOSCN_WINE" "$@" 2>"$errors"
    status=$?
    if [ "$status" = "$start_failure_status" ] && grep -q "$start_failure_line" "$errors" &&
        [ "$attempt" -lt "$starts" ]; then
        echo "wine-run.sh: Wine failed to start $1 ($(grep -m1 "$start_failure_line" "$errors" |
            sed 's/^.*wine: //'); start $attempt of $starts); starting it again" >&2
        attempt=$((attempt + 1))
        continue
    fi
    break
done
if [ "$status" = "$start_failure_status" ] && grep -q "$start_failure_line" "$errors"; then
    echo "wine-run.sh: Wine failed to start $1 $attempt times; giving up" >&2
fi
grep -v "$start_failure_line" "$errors" >&2
rm -f "$errors"
exit "$status"
