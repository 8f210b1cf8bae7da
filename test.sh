#!/usr/bin/env bash
# Builds every preset that can be built here and runs every test suite and stage:
#   host        unit tests against the host stand-in platform
#   host-asan   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   windows     the cross build (clang and lld against mingw-w64), its tests run under Wine (in the tree's own prefix,
#               build/wine-prefix; never ~/.wine)
#   variants    what Pillow counted reading back each suite's variant outputs
#   fuzz        the fuzz targets for a bounded time each, side by side (scripts/fuzz-run)
#   valgrind    only with --valgrind (below)
#   sweeps      the fault sweeps of the host-asan suite: their points, counted
#   host-tsan   the load test and the filter tests under ThreadSanitizer
# Three lines of work run side by side, each in its own order: windows; host, host-asan and
# sweeps; fuzz, host-tsan and valgrind (variants once all are done). Installs what is missing
# first (scripts/bootstrap). Every suite runs even when another fails; the run ends with each
# suite's own summary, each stage's build and test times, and exits non-zero on any failure.
#
# Usage: ./test.sh [--quick] [--valgrind] [--help]
#   --quick      the host suite (and its variants line) only
#   --valgrind   also run the host unit tests under valgrind's memcheck (scripts/valgrind-tests)
# Fuzzing time per target: TAMOSCN_FUZZ_SECONDS (default 30).
# Environment: JOBS (default: the number of cores this process may use): CTest's -j and the
# fuzz stage's width, the Windows build's -j; the other builds take half of it (at least 2).
# Logs go to build/test-logs/.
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
# Each build folder has one owner at a time (scripts/lib/build-trees.sh): here, each line of
# work owns the folders scripts/build-owners gives it. build/test-logs is this run's: a second
# ./test.sh in the same checkout waits for the first.
TAMOSCN_ROOT=$ROOT
. "$ROOT/scripts/lib/build-trees.sh"
tamoscn_tree_lock test-logs || exit 1
mkdir -p "$LOGS"
export WINEDEBUG=${WINEDEBUG:--all}

# The Wine prefix is made by the Windows line itself (below), beside the other lines' builds:
# making it is mostly waiting for Wine.
scripts/bootstrap --no-wine || { echo "test.sh: bootstrap failed; nothing was built" >&2; exit 1; }

# --- results ------------------------------------------------------------------------------
# The stages run side by side in subshells, so each keeps what it found in files: one summary
# line per suite or stage, its times, its figures. They are printed together at the end.
RESULTS="$LOGS/results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
# A build beside two other lines of work takes half the cores, at least 2; the Windows build,
# the start of the longest line, takes them all (build_preset).
BUILD_JOBS=$JOBS
if [ "$quick" = 0 ]; then
    BUILD_JOBS=$(((JOBS + 1) / 2))
    [ "$BUILD_JOBS" -ge 2 ] || BUILD_JOBS=2
fi

record() { # record NAME STATUS(0 = passed) TEXT
    printf '%s\n%-12s %s\n' "$2" "$1" "$3" >"$RESULTS/$1.result"
}

# processor_seconds FILE: the user and system time of the finished children in FILE, the output
# of the shell's own `times` (which must run in the shell itself: a subshell counts only its own).
processor_seconds() {
    awk 'NR == 2 {
        n = 0
        for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
        printf "%d\n", n
    }' "$1"
}

# timed NAME WHAT COMMAND...: runs COMMAND and keeps its time as the figure "NAME: WHAT", with
# the processor time its processes took (user and system; a Wine suite's server, which outlives
# the stage's processes, is not counted).
timed() {
    local name=$1 what=$2 t0 rc c0 c1 scratch="$RESULTS/$1.cpu.$BASHPID"
    shift 2
    t0=$(date +%s)
    times >"$scratch"
    c0=$(processor_seconds "$scratch")
    "$@"
    rc=$?
    times >"$scratch"
    c1=$(processor_seconds "$scratch")
    rm -f "$scratch"
    printf '%-34s %s s (processor %s s)\n' "stage $name: $what" "$(($(date +%s) - t0))" \
        "$((c1 - c0))" >>"$RESULTS/$name.times"
    return $rc
}

figure() { # figure NAME LABEL VALUE: a line of the figures block
    printf '%-34s %s\n' "$2" "$3" >>"$RESULTS/$1.figures"
}

banner() { printf '==== %s ====\n' "$*"; }

# --- the test suites: configure, build, ctest, one preset each ----------------------------
# The Windows suite runs in this tree's own Wine prefix (build/wine-prefix), with one
# wineserver held for the whole suite (cmake/wine-env.sh says why).
. "$ROOT/cmake/wine-env.sh"
tamoscn_wine_env

build_preset() { # build_preset PRESET: configure and build, the logs in build/test-logs/
    local preset=$1 jobs=$BUILD_JOBS
    [ "$preset" = windows ] && jobs=$JOBS
    if ! cmake --preset "$preset" >"$LOGS/$preset-configure.log" 2>&1; then
        tail -n 30 "$LOGS/$preset-configure.log"
        echo "configure failed (log: build/test-logs/$preset-configure.log)" >"$RESULTS/$preset.why"
        return 1
    fi
    if ! cmake --build --preset "$preset" -j "$jobs" >"$LOGS/$preset-build.log" 2>&1; then
        grep -E -A5 'error|FAILED' "$LOGS/$preset-build.log" | head -n 60
        echo "build failed (log: build/test-logs/$preset-build.log)" >"$RESULTS/$preset.why"
        return 1
    fi
}

ctest_suite() { # ctest_suite PRESET: the whole output in build/test-logs/PRESET.log
    local preset=$1 rc
    [ "$preset" = windows ] && tamoscn_wine_hold
    ctest --test-dir "$ROOT/build/$preset" -j "$JOBS" --output-on-failure >"$LOGS/$preset.log" 2>&1
    rc=$?
    [ "$preset" = windows ] && tamoscn_wine_release
    return $rc
}

# gtest_cases PRESET: what GoogleTest counted in the suite just run, from the output CTest kept
# of every test ("N GoogleTest cases, K skipped"); the skipped cases are listed in
# build/test-logs/PRESET-skipped.txt. A CTest test runs a whole test suite, so CTest's own
# count is of suites, and a skipped case shows only in GoogleTest's output.
gtest_cases() {
    local kept="$ROOT/build/$1/Testing/Temporary/LastTest.log" skipped="$LOGS/$1-skipped.txt" ran
    [ -s "$kept" ] || return 0
    tr -d '\r' <"$kept" | grep -E '^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$' |
        sed -E 's/^\[  SKIPPED \] ([^ ]+) .*/\1/' | sort -u >"$skipped"
    ran=$(tr -d '\r' <"$kept" | sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' |
        awk '{n += $1} END {print n + 0}')
    printf '%s GoogleTest cases, %s skipped' "$ran" "$(wc -l <"$skipped")"
    [ -s "$skipped" ] && printf ' (build/test-logs/%s-skipped.txt)' "$1"
    return 0
}

run_suite() { # run_suite PRESET: its folder held from the configure to the last test
    local preset=$1 log="$LOGS/$1.log" rc line cases
    if ! tamoscn_tree_lock "$preset"; then
        record "$preset" 1 "build/$preset is not this line's (scripts/build-owners)"
        return
    fi
    banner "$preset: configure and build"
    if ! timed "$preset" "configure and build" build_preset "$preset"; then
        record "$preset" 1 "$(cat "$RESULTS/$preset.why")"
        tamoscn_tree_unlock "$preset"
        return
    fi
    banner "$preset: tests"
    timed "$preset" tests ctest_suite "$preset"
    rc=$?
    # On a failure, CTest's output without the lines of the tests that started and passed:
    # what failed, with its output, and CTest's own lists.
    [ "$rc" = 0 ] || grep -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log"
    line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        line=$(grep -E 'No tests were found' "$log" | head -n 1)
        line=${line:-"ctest gave no summary (exit $rc)"}
    fi
    cases=$(gtest_cases "$preset")
    [ -z "$cases" ] || line="$line; $cases"
    banner "$preset: $line"
    record "$preset" "$rc" "$line"
    tamoscn_tree_unlock "$preset"
}

# --- the stages beside and after the suites (full run only) ---------------------------------
# Each stage is a function that reports through `record NAME RC TEXT`. Valgrind runs only when
# asked for; the sweeps are counted from the host-asan suite, whose failure is recorded there.

# Fuzz targets for a fixed time budget each (clang with -fsanitize=fuzzer), side by side.
stage_fuzz() {
    local rc inputs=0 crashes=0
    banner "fuzz: configure and build"
    if ! timed fuzz "configure and build" env JOBS="$BUILD_JOBS" scripts/fuzz-run --build-only \
        >"$LOGS/fuzz.log" 2>&1; then
        cat "$LOGS/fuzz.log"
        record fuzz 1 "build failed (log: build/test-logs/fuzz-build.log)"
        return
    fi
    banner "fuzz: ${TAMOSCN_FUZZ_SECONDS:-30} s per target, at most $(nproc) at a time"
    timed fuzz "fuzzing" scripts/fuzz-run --no-build --parallel >"$LOGS/fuzz.log" 2>&1
    rc=$?
    grep -E '^fuzz' "$LOGS/fuzz.log"
    if [ -s "$LOGS/fuzz-figures.txt" ]; then
        inputs=$(awk '{n += $2} END {print n + 0}' "$LOGS/fuzz-figures.txt")
        crashes=$(awk '{n += $3} END {print n + 0}' "$LOGS/fuzz-figures.txt")
    fi
    figure fuzz "inputs tried by the fuzzers" "$inputs"
    figure fuzz "crashes" "$crashes"
    record fuzz "$rc" "$inputs inputs, $crashes targets with a finding (log: build/test-logs/fuzz.log)"
}

# The host tests again under valgrind's memcheck.
stage_valgrind() {
    [ "$valgrind" = 1 ] || return 0
    banner "valgrind: host unit tests under memcheck"
    local rc
    timed valgrind "build and tests" env JOBS="$BUILD_JOBS" scripts/valgrind-tests >"$LOGS/valgrind.log" 2>&1
    rc=$?
    grep -E ': clean|error|FAIL' "$LOGS/valgrind.log"
    figure valgrind "valgrind" "$([ "$rc" = 0 ] && echo clean || echo "errors (build/test-logs/valgrind.log)")"
    record valgrind "$rc" "$(grep -c ': clean' "$LOGS/valgrind.log") programs clean"
}

# Fault sweeps: every allocation and stream call made to fail in turn through the host seam.
# Each sweep case is a test of the host-asan suite, run there side by side with the others;
# its program prints the points of its scenarios at exit, which CTest keeps for every test.
stage_fault_sweeps() {
    local out="$ROOT/build/host-asan/Testing/Temporary/LastTest.log" points scenarios
    [ -x "$ROOT/build/host-asan/tests/tamoscn_sweeps_tests" ] || return 0
    # Written by this run's suite, not left from an earlier one.
    if ! [ -s "$out" ] || [ "$(stat -c %Y "$out")" -lt "$started" ]; then
        record sweeps 1 "no output of the host-asan suite's sweeps"
        return
    fi
    grep -E '^fault sweep ' "$out" | sort -k3 >"$LOGS/sweeps.log"
    points=$(awk '{n += $(NF - 1)} END {print n + 0}' "$LOGS/sweeps.log")
    scenarios=$(wc -l <"$LOGS/sweeps.log")
    echo "fault-sweep points run: $points in $scenarios scenarios" >>"$LOGS/sweeps.log"
    banner "sweeps: $points fault points in $scenarios scenarios"
    figure sweeps "fault-sweep points run" "$points"
    # GoogleTest's word on every sweep case that started: all passed, or the stage fails (a
    # case that crashed started and never passed).
    local cases passed rc=0
    cases=$(grep -cE '^\[ RUN      \] [^ ]*SweepHostTest\.' "$out")
    passed=$(grep -cE '^\[       OK \] [^ ]*SweepHostTest\.' "$out")
    [ "$points" -gt 0 ] && [ "$cases" -gt 0 ] && [ "$passed" = "$cases" ] || rc=1
    record sweeps "$rc" "$points fault points in $scenarios scenarios ($passed of $cases cases passed), every one checked for leaks and references"
}

# ThreadSanitizer: the load test and the filter tests only (preset host-tsan builds just them).
tsan_tests() {
    local log="$LOGS/host-tsan.log" program rc=0 one
    : >"$log"
    for program in load/tamoscn_load_tests tamoscn_filter_tests; do
        "build/host-tsan/tests/$program" --gtest_brief=1 >"$log.part" 2>&1
        one=$?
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
    return $rc
}

stage_tsan() {
    local rc log="$LOGS/host-tsan.log"
    tamoscn_tree_lock host-tsan || { record host-tsan 1 "build/host-tsan is not this line's"; return; }
    banner "host-tsan: configure and build (the load test and the filter tests)"
    if ! timed host-tsan "configure and build" build_preset host-tsan; then
        record host-tsan 1 "$(cat "$RESULTS/host-tsan.why")"
        return
    fi
    banner "host-tsan: load test and filter tests under ThreadSanitizer"
    timed host-tsan tests tsan_tests
    rc=$?
    grep -E 'SUMMARY: ThreadSanitizer|PASSED|FAILED' "$log"
    record host-tsan "$rc" "$(grep -c 'SUMMARY: ThreadSanitizer' "$log") race reports, load and filter tests (log: build/test-logs/host-tsan.log)"
    tamoscn_tree_unlock host-tsan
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

# The figures block: measured figures and each stage's times, printed after the summary.
stage_figures() {
    banner "figures"
    local name leaks
    for name in fuzz sweeps; do
        [ -f "$RESULTS/$name.figures" ] && cat "$RESULTS/$name.figures"
    done
    leaks=$(grep -lE 'LeakSanitizer: detected|definitely lost: [1-9]' "$LOGS"/*.log 2>/dev/null | wc -l)
    printf '%-34s %s\n' "logs with a leak report" "$leaks"
    [ -f "$RESULTS/valgrind.figures" ] && cat "$RESULTS/valgrind.figures"
    for name in "${order[@]}"; do
        [ -f "$RESULTS/$name.times" ] && cat "$RESULTS/$name.times"
    done
    printf '%-34s %s\n' "cores, load average" "$(nproc) cores; load $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
}

# --- run ----------------------------------------------------------------------------------
started=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
presets=(host)
[ "$quick" = 1 ] || presets+=(host-asan windows)
order=(host host-asan windows variants fuzz valgrind sweeps host-tsan)

if [ "$quick" = 1 ]; then
    run_suite host
else
    # The Windows suite is the longest line; the other two fill the cores beside it. Each line
    # names itself (TAMOSCN_STAGE), so that a script it runs may build its own folders only.
    { export TAMOSCN_STAGE=windows; tamoscn_wine_prepare; run_suite windows; } &
    { export TAMOSCN_STAGE=host; run_suite host; run_suite host-asan; stage_fault_sweeps; } &
    { export TAMOSCN_STAGE=fuzz; stage_fuzz; stage_tsan; stage_valgrind; } &
    wait
fi
stage_variants

banner "summary ($(($(date +%s) - started)) s; logs in build/test-logs/)"
failed=()
for name in "${order[@]}"; do
    [ -f "$RESULTS/$name.result" ] || continue
    sed -n 2p "$RESULTS/$name.result"
    [ "$(head -n 1 "$RESULTS/$name.result")" = 0 ] || failed+=("$name")
done
[ "$quick" = 0 ] && stage_figures

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all suites passed"
