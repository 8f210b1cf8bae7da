#!/usr/bin/env bash
# tests/windows/wine_runner_test.sh WORK_DIR
# The Wine runner (cmake/wine-run.sh) with a stand-in for the emulator's loader, which plays
# each case: a start failure of the loader is retried and said, a program that ran is never
# run again whatever its result, the loader's error line never reaches the test's output, and
# the runner names and uses the tree's own prefix.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
runner="$root/cmake/wine-run.sh"
work=$(realpath -m "$1")
rm -rf "$work"
mkdir -p "$work/prefix"
touch "$work/prefix/system.reg"  # a made prefix: the runner prepares nothing

# The stand-in loader: the case's script, given the start's number (1, 2, ...) in $start.
# Each start is counted in $work/starts; it records WINEPREFIX, WINEDEBUG and its arguments.
cat >"$work/loader" <<'EOF'
#!/usr/bin/env bash
count_file="$WORK/starts"
start=$(($(cat "$count_file" 2>/dev/null || echo 0) + 1))
echo "$start" >"$count_file"
printf '%s\n' "$WINEPREFIX" >"$WORK/prefix-seen"
printf '%s\n' "$WINEDEBUG" >"$WORK/debug-seen"
printf '%s\n' "$@" >"$WORK/args-seen"
start_failure() {
    echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2
    exit 1
}
eval "$CASE"
EOF
chmod +x "$work/loader"

failures=0
fail() {
    echo "FAILED: $case_name: $*" >&2
    failures=$((failures + 1))
}

# run_case NAME SCRIPT [ENV=VALUE...]: runs the runner on a program "prog.exe" with two
# arguments, the loader acting SCRIPT; sets status, out, err and starts.
run_case() {
    case_name=$1
    rm -f "$work/starts" "$work/prefix-seen" "$work/debug-seen" "$work/args-seen"
    out=$(env -u WINEDEBUG WORK="$work" CASE="$2" TAMOSCN_WINE_PROGRAM="$work/loader" \
        WINEPREFIX="$work/prefix" "${@:3}" "$runner" prog.exe "an argument" last \
        2>"$work/stderr")
    status=$?
    err=$(cat "$work/stderr")
    starts=$(cat "$work/starts" 2>/dev/null || echo 0)
}
expect() { # expect WHAT GOT WANTED
    [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}
expect_in_err() { grep -qF -- "$1" <<<"$err" || fail "stderr lacks '$1':"$'\n'"$err"; }
expect_not_in_err() { ! grep -qF -- "$1" <<<"$err" || fail "stderr has '$1':"$'\n'"$err"; }
expect_no_loader_line() { expect_not_in_err "err:virtual:virtual_alloc_first_teb"; }

# A table of cases: name @ the loader's script @ exit status @ starts @ stdout
while IFS='@' read -r name script want_status want_starts want_out; do
    [ -n "$name" ] || continue
    run_case "$name" "$script"
    expect "exit status" "$status" "$want_status"
    expect "starts" "$starts" "$want_starts"
    expect "stdout" "$out" "$want_out"
    expect_no_loader_line
    case "$name" in
        retried*) expect_in_err "wine-run.sh: Wine failed to start prog.exe (failed to map the shared user data: c0000018; start 1 of 4); starting it again" ;;
        gives-up) expect_in_err "wine-run.sh: Wine failed to start prog.exe 4 times; giving up" ;;
        *) expect_not_in_err "wine-run.sh:" ;;
    esac
    echo "ok: $name (exit $status after $starts start(s))"
done <<'EOF'
runs-once-and-passes@echo ran; exit 0@0@1@ran
ran-and-failed-is-not-retried@echo ran; echo "a test failed" >&2; exit 1@1@1@ran
ran-and-crashed-is-not-retried@echo ran; exit 3@3@1@ran
exit-1-without-the-loader-line@exit 1@1@1@
loader-line-with-another-status@echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2; exit 5@5@1@
retried-once@[ "$start" -ge 2 ] || start_failure; echo ran; exit 0@0@2@ran
retried-then-the-test-fails@[ "$start" -ge 3 ] || start_failure; echo ran; exit 1@1@3@ran
gives-up@start_failure@1@4@
EOF

# The program's own stderr passes through whole, beside a retry.
run_case "stderr-passes-through" '[ "$start" -ge 2 ] || start_failure; echo "line one" >&2; echo "0024:err:virtual:other a real error" >&2; exit 0'
expect "exit status" "$status" 0
expect_in_err "line one"
expect_in_err "0024:err:virtual:other a real error"
expect_no_loader_line
echo "ok: $case_name"

# The program and its arguments reach the loader unchanged; the prefix is the one given.
run_case "arguments-and-prefix" 'exit 0'
expect "arguments" "$(cat "$work/args-seen")" $'prog.exe\nan argument\nlast'
expect "prefix" "$(cat "$work/prefix-seen")" "$work/prefix"
echo "ok: $case_name"

# The loader's error channel is on, whatever the caller chose; quiet otherwise.
run_case "debug-default" 'exit 0'
expect "WINEDEBUG" "$(cat "$work/debug-seen")" "-all,err+virtual"
run_case "debug-chosen" 'exit 0' WINEDEBUG=warn+seh
expect "WINEDEBUG" "$(cat "$work/debug-seen")" "warn+seh,err+virtual"
echo "ok: the loader's error channel is on"

# Fewer starts when asked.
run_case "starts-chosen" 'start_failure' TAMOSCN_WINE_STARTS=2
expect "starts" "$starts" 2
expect "exit status" "$status" 1
echo "ok: $case_name"

# Without WINEPREFIX, the tree's own prefix, never the user's default one.
case_name="default-prefix"
got=$(env -u WINEPREFIX "$runner" --prefix)
expect "prefix" "$got" "$root/build/wine-prefix"
got=$(WINEPREFIX="$work/prefix" "$runner" --prefix)
expect "prefix when set" "$got" "$work/prefix"
echo "ok: $case_name"

if [ "$failures" -gt 0 ]; then
    echo "$failures Wine runner check(s) failed" >&2
    exit 1
fi
echo "Wine runner: all checks passed"
