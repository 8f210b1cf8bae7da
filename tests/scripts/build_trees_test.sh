#!/usr/bin/env bash
# Every build folder has one owner at a time: the scripts that configure or build a folder take
# its lock (scripts/lib/build-trees.sh), and inside ./test.sh a line of work may build only the
# folders scripts/build-owners gives it. Checked three ways: the scripts' text, the owners
# table, and the scripts run in a scratch copy of the tree with a cmake that only records
# what it is asked.
#
# Usage: build_trees_test.sh SOURCE_DIR WORK_DIR
set -u
SOURCE=$1
WORK=$2
failures=0
# Run from inside ./test.sh, this test inherits the line's name and the folders it holds.
unset TAMOSCN_STAGE TAMOSCN_TREES_HELD
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# --- 1. the scripts: a configure or build of a folder only beside its lock ------------------
while IFS= read -r file; do
    head -c 2 "$file" | grep -q '#!' || continue
    grep -qE 'cmake +(--preset|--build|-S )' "$file" || continue
    if ! grep -q 'scripts/lib/build-trees.sh' "$file" || ! grep -q 'tamoscn_tree_lock' "$file"; then
        fail "${file#"$SOURCE"/} configures or builds a folder without taking its lock"
    fi
done < <(find "$SOURCE/run.sh" "$SOURCE/test.sh" "$SOURCE/scripts" "$SOURCE/bench" -maxdepth 1 -type f)

# --- 2. the owners table: every folder ./test.sh builds, each owned by one line -------------
owners="$SOURCE/scripts/build-owners"
for tree in host host-asan windows host-tsan fuzz valgrind; do
    count=$(grep -v '^#' "$owners" | awk 'NF { $1 = ""; print }' | tr -s ' \t' '\n' | grep -cx "$tree")
    [ "$count" = 1 ] || fail "build/$tree is owned by $count lines of work in scripts/build-owners (want 1)"
done

# --- 3. the scripts run: a line that asks for a folder not its own is refused ----------------
rm -rf "$WORK"
fake="$WORK/tree"
mkdir -p "$fake/scripts/lib" "$WORK/bin"
cp "$SOURCE/scripts/lib/build-trees.sh" "$fake/scripts/lib/"
cp "$SOURCE/scripts/build-owners" "$SOURCE/scripts/make-corpus" "$SOURCE/scripts/fuzz-run" "$fake/scripts/"
calls="$WORK/cmake-calls"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$calls" >"$WORK/bin/cmake"
chmod +x "$WORK/bin/cmake"
export PATH="$WORK/bin:$PATH"

# run CASE EXPECT_STATUS(0 or nonzero) EXPECT_OUTPUT_REGEX EXPECT_CMAKE_REGEX(or "none") STAGE CMD...
run() {
    local name=$1 want=$2 text=$3 cmake_want=$4 stage=$5 out rc
    shift 5
    : >"$calls"
    out=$(cd "$fake" && env TAMOSCN_STAGE="$stage" TAMOSCN_TREES_HELD= "$@" 2>&1)
    rc=$?
    if [ "$want" = 0 ] && [ "$rc" != 0 ]; then
        fail "$name: exit $rc, want 0; output: $out"
    elif [ "$want" != 0 ] && [ "$rc" = 0 ]; then
        fail "$name: exit 0, want a refusal; output: $out"
    fi
    [ -z "$text" ] || echo "$out" | grep -qE "$text" || fail "$name: output lacks /$text/: $out"
    if [ "$cmake_want" = none ]; then
        [ ! -s "$calls" ] || fail "$name: cmake was run: $(tr '\n' ';' <"$calls")"
    else
        grep -qE "$cmake_want" "$calls" || fail "$name: no cmake call like /$cmake_want/: $(tr '\n' ';' <"$calls")"
        ! grep -vE "$cmake_want|--preset fuzz" "$calls" | grep -q . ||
            fail "$name: cmake asked for another folder: $(tr '\n' ';' <"$calls")"
    fi
}
run "the fuzz line's seed generator from build/host" 1 "may not build build/host" none fuzz \
    scripts/make-corpus "$WORK/seeds"
run "the host line running the fuzz script" 1 "may not build build/fuzz" none host \
    scripts/fuzz-run --build-only
run "the fuzz line building its own folder" 0 "" "build/fuzz|--preset fuzz" fuzz \
    scripts/fuzz-run --build-only
run "make-corpus outside ./test.sh" 1 "" "build/host|--preset host" "" scripts/make-corpus "$WORK/seeds"

# --- 4. the lock: a second user of a folder waits for the first -----------------------------
(
    TAMOSCN_ROOT=$fake
    . "$fake/scripts/lib/build-trees.sh"
    tamoscn_tree_lock host && touch "$WORK/held"
    while [ -f "$WORK/held" ]; do sleep 0.1; done
) &
holder=$!
for _ in $(seq 50); do [ -f "$WORK/held" ] && break; sleep 0.1; done
out=$(TAMOSCN_ROOT=$fake timeout 1 bash -c '. "$TAMOSCN_ROOT/scripts/lib/build-trees.sh"; tamoscn_tree_lock host && echo took' 2>&1)
rc=$?
[ "$rc" = 124 ] || fail "a second lock of a held folder: exit $rc, want 124 (waiting); output: $out"
echo "$out" | grep -q 'waiting for another build' || fail "a waiting lock says nothing: $out"
rm -f "$WORK/held"
wait "$holder"

# --- 5. a program the locking shell leaves running (a wineserver) does not keep the lock ------
daemon=$(TAMOSCN_ROOT=$fake bash -c '. "$TAMOSCN_ROOT/scripts/lib/build-trees.sh"; tamoscn_tree_lock fuzz &&
    { sleep 30 </dev/null >/dev/null 2>&1 & echo $!; }')
out=$(TAMOSCN_ROOT=$fake timeout 5 bash -c '. "$TAMOSCN_ROOT/scripts/lib/build-trees.sh"; tamoscn_tree_lock fuzz && echo took' 2>&1)
[ "$out" = took ] || [ "${out##*$'\n'}" = took ] ||
    fail "a lock outlived the shell that took it (a program it started still runs): $out"
[ -z "$daemon" ] || kill "$daemon" 2>/dev/null

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "build trees: every folder has one owner at a time"
