#!/usr/bin/env bash
# Builds every preset that can be built here and runs every test suite, then the stages after
# them, in this order:
#   host        unit tests against the host stand-in platform
#   host-asan   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   windows     the mingw-w64 cross build, its tests run under Wine (in the tree's own prefix,
#               build/wine-prefix; never ~/.wine)
#   variants    what Pillow counted reading back each suite's variant outputs
#   fuzz        the fuzz targets for a bounded time each (scripts/fuzz-run)
#   valgrind    only with --valgrind (below)
#   sweeps      the fault sweeps of the host-asan build
#   host-tsan   the load test and the filter tests under ThreadSanitizer
# Installs what is missing first (scripts/bootstrap). Every suite runs even when an earlier
# one fails; the run ends with each suite's own summary and exits non-zero on any failure.
#
# Usage: ./test.sh [--quick] [--valgrind] [--help]
#   --quick      the host suite (and its variants line) only
#   --valgrind   also run the host unit tests under valgrind's memcheck (scripts/valgrind-tests)
# Fuzzing time per target: TAMOSCN_FUZZ_SECONDS (default 30).
# Environment: JOBS (default: the number of cores). Logs go to build/test-logs/.
set -u

cd "$(dirname "$0")"
ROOT=$(pwd)

quick=0
valgrind=0
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        --valgrind) valgrind=1 ;;
        -h | --help) sed -n '2,/^set -u$/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "test.sh: unknown option '$arg' (see --help)" >&2; exit 2 ;;
    esac
done

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}
LOGS="$ROOT/build/test-logs"
mkdir -p "$LOGS"
export WINEDEBUG=${WINEDEBUG:--all}

scripts/bootstrap || { echo "test.sh: bootstrap failed; nothing was built" >&2; exit 1; }

# --- results ------------------------------------------------------------------------------
# One line per suite or stage, printed together at the end.
summary=()
failed=()

record() { # record NAME STATUS(0 = passed) TEXT
    summary+=("$(printf '%-12s %s' "$1" "$3")")
    [ "$2" = 0 ] || failed+=("$1")
}

banner() { printf '\n==== %s ====\n' "$*"; }

# --- the test suites: configure, build, ctest, one preset each ----------------------------
# The Windows suite runs in this tree's own Wine prefix (build/wine-prefix), with one
# wineserver held for the whole suite (cmake/wine-env.sh says why).
TAMOSCN_ROOT=$ROOT
. "$ROOT/cmake/wine-env.sh"
tamoscn_wine_env

run_suite() { # run_suite PRESET
    local preset=$1 dir="$ROOT/build/$1" log="$LOGS/$1.log"
    banner "$preset: configure and build"
    if ! cmake --preset "$preset" >"$LOGS/$preset-configure.log" 2>&1; then
        tail -n 30 "$LOGS/$preset-configure.log"
        record "$preset" 1 "configure failed (log: build/test-logs/$preset-configure.log)"
        return
    fi
    if ! cmake --build "$dir" -j "$JOBS" >"$LOGS/$preset-build.log" 2>&1; then
        grep -E -A5 'error|FAILED' "$LOGS/$preset-build.log" | head -n 60
        record "$preset" 1 "build failed (log: build/test-logs/$preset-build.log)"
        return
    fi
    banner "$preset: tests"
    [ "$preset" = windows ] && tamoscn_wine_hold
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    [ "$preset" = windows ] && tamoscn_wine_release
    local line
    line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        line=$(grep -E 'No tests were found' "$log" | head -n 1)
        line=${line:-"ctest gave no summary (exit $rc)"}
    fi
    record "$preset" "$rc" "$line"
}

# --- the stages after the suites (full run only) -------------------------------------------
# Each stage is a function that reports through `record NAME RC TEXT`. Valgrind runs only when
# asked for; the sweeps need the host-asan build, whose failure is already recorded.

# Fuzz targets for a fixed time budget each (clang with -fsanitize=fuzzer).
fuzz_inputs=0
fuzz_crashes=0
stage_fuzz() {
    banner "fuzz: ${TAMOSCN_FUZZ_SECONDS:-30} s per target"
    local t0 rc
    t0=$(date +%s)
    scripts/fuzz-run 2>&1 | tee "$LOGS/fuzz.log"
    rc=${PIPESTATUS[0]}
    if [ -s "$LOGS/fuzz-figures.txt" ]; then
        fuzz_inputs=$(awk '{n += $2} END {print n + 0}' "$LOGS/fuzz-figures.txt")
        fuzz_crashes=$(awk '{n += $3} END {print n + 0}' "$LOGS/fuzz-figures.txt")
    fi
    stage_seconds+=("fuzz $(($(date +%s) - t0))")
    record fuzz "$rc" "$fuzz_inputs inputs, $fuzz_crashes targets with a finding (log: build/test-logs/fuzz.log)"
}

# The host tests again under valgrind's memcheck.
valgrind_status=""
stage_valgrind() {
    [ "$valgrind" = 1 ] || return 0
    banner "valgrind: host unit tests under memcheck"
    local t0 rc
    t0=$(date +%s)
    scripts/valgrind-tests 2>&1 | tee "$LOGS/valgrind.log"
    rc=${PIPESTATUS[0]}
    valgrind_status=$([ "$rc" = 0 ] && echo clean || echo "errors (build/test-logs/valgrind.log)")
    stage_seconds+=("valgrind $(($(date +%s) - t0))")
    record valgrind "$rc" "$(grep -c ': clean' "$LOGS/valgrind.log") programs clean"
}

# Fault sweeps: every allocation and stream call made to fail in turn through the host seam.
sweep_points=0
stage_fault_sweeps() {
    local program="$ROOT/build/host-asan/tests/tamoscn_sweeps_tests"
    [ -x "$program" ] || return 0
    banner "fault sweeps (host-asan)"
    local t0 rc
    t0=$(date +%s)
    "$program" --gtest_brief=1 >"$LOGS/sweeps.log" 2>&1
    rc=$?
    grep -E '^fault' "$LOGS/sweeps.log"
    sweep_points=$(sed -n 's/^fault-sweep points run: \([0-9]*\).*/\1/p' "$LOGS/sweeps.log")
    sweep_points=${sweep_points:-0}
    stage_seconds+=("sweeps $(($(date +%s) - t0))")
    record sweeps "$rc" "$sweep_points fault points, every one checked for leaks and references"
}

# ThreadSanitizer: the load test and the filter tests only (preset host-tsan builds just them).
stage_tsan() {
    banner "host-tsan: load test and filter tests under ThreadSanitizer"
    local t0 rc=0 log="$LOGS/host-tsan.log" program
    t0=$(date +%s)
    if ! { cmake --preset host-tsan && cmake --build --preset host-tsan -j "$JOBS"; } \
        >"$LOGS/host-tsan-build.log" 2>&1; then
        grep -E -A5 'error|FAILED' "$LOGS/host-tsan-build.log" | head -n 40
        record host-tsan 1 "build failed (log: build/test-logs/host-tsan-build.log)"
        return
    fi
    : >"$log"
    for program in load/tamoscn_load_tests tamoscn_filter_tests; do
        "build/host-tsan/tests/$program" --gtest_brief=1 >"$log.part" 2>&1
        local one=$?
        # Older TSan run times cannot map their shadow under high address randomisation.
        if grep -q 'unexpected memory mapping' "$log.part" && command -v setarch >/dev/null; then
            setarch "$(uname -m)" -R "build/host-tsan/tests/$program" --gtest_brief=1 \
                >"$log.part" 2>&1
            one=$?
        fi
        cat "$log.part" >>"$log"
        [ "$one" = 0 ] || rc=1
    done
    rm -f "$log.part"
    grep -E 'SUMMARY: ThreadSanitizer|PASSED|FAILED' "$log"
    stage_seconds+=("tsan $(($(date +%s) - t0))")
    record host-tsan "$rc" "$(grep -c 'SUMMARY: ThreadSanitizer' "$log") race reports, load and filter tests (log: build/test-logs/host-tsan.log)"
}

# The variant table through tamoscn-adjust with Pillow reading every output back (CTest's
# variants_adjust_pillow in each suite): one line with what each suite counted.
stage_variants() {
    local preset file text="" rc=0
    for preset in "${presets[@]}"; do
        file="$ROOT/build/$preset/tests/variants/pillow-summary.txt"
        # Written by this run's suite, not left from an earlier one.
        if [ -s "$file" ] && [ "$(stat -c %Y "$file")" -ge "$started" ]; then
            text+="$preset: $(cat "$file"); "
            grep -q ' 0 wrong' "$file" || rc=1
        else
            text+="$preset: no result; "
            rc=1
        fi
    done
    record variants "$rc" "${text%; }"
}

# The figures block: benchmark ratios and other measured figures, printed after the summary.
stage_seconds=()
stage_figures() {
    banner "figures"
    printf '%-34s %s\n' "inputs tried by the fuzzers" "$fuzz_inputs"
    printf '%-34s %s\n' "fault-sweep points run" "$sweep_points"
    printf '%-34s %s\n' "crashes" "$fuzz_crashes"
    local leaks
    leaks=$(grep -lE 'LeakSanitizer: detected|definitely lost: [1-9]' "$LOGS"/*.log 2>/dev/null | wc -l)
    printf '%-34s %s\n' "logs with a leak report" "$leaks"
    [ -n "$valgrind_status" ] && printf '%-34s %s\n' "valgrind" "$valgrind_status"
    local entry
    for entry in "${stage_seconds[@]}"; do
        printf '%-34s %s s\n' "stage ${entry% *}" "${entry##* }"
    done
}

# --- run ----------------------------------------------------------------------------------
started=$(date +%s)
presets=(host)
[ "$quick" = 1 ] || presets+=(host-asan windows)

for preset in "${presets[@]}"; do
    run_suite "$preset"
done

stage_variants
if [ "$quick" = 0 ]; then
    stage_fuzz
    stage_valgrind
    stage_fault_sweeps
    stage_tsan
fi

banner "summary ($(($(date +%s) - started)) s; logs in build/test-logs/)"
printf '%s\n' "${summary[@]}"
[ "$quick" = 0 ] && stage_figures

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all suites passed"
