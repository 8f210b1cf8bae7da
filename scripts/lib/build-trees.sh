# Sourced by bash scripts that configure, build or run a build folder (build/<TREE>).
#
#   TAMOSCN_ROOT=<source tree> . scripts/lib/build-trees.sh
#   tamoscn_tree_lock TREE      waits for, then holds, the folder's lock for this shell and
#                               its children; refuses (status 3) a folder that the running
#                               line of ./test.sh (TAMOSCN_STAGE) does not own (scripts/build-owners)
#   tamoscn_tree_unlock TREE    gives it back (the shell's end does too, within a second)
#   tamoscn_tree_of DIR         the TREE a folder belongs to: its first part under build/
#
# Two builds of one folder at once (two configures, or a link beside a compile of the same
# object) corrupt it, so every script takes the folder's lock before cmake touches it. A child
# that asks for a folder its caller already holds (TAMOSCN_TREES_HELD) goes on without waiting.

tamoscn_tree_of() { # DIR: prints the tree name, or the folder itself when it is not under build/
    local dir
    dir=$(realpath -m "$1")
    case "$dir" in
        "$TAMOSCN_ROOT"/build/*)
            dir=${dir#"$TAMOSCN_ROOT"/build/}
            echo "${dir%%/*}"
            ;;
        *) echo "$dir" ;;
    esac
}

# The folders a line of work owns, from scripts/build-owners.
tamoscn_tree_owners() { # LINE
    sed -n "s/^$1[[:space:]]\{1,\}//p" "$TAMOSCN_ROOT/scripts/build-owners" | head -n 1
}

tamoscn_tree_owned() { # TREE: true when no line is running or the running line owns TREE
    local stage=${TAMOSCN_STAGE:-} own
    [ -n "$stage" ] || return 0
    own=$(tamoscn_tree_owners "$stage")
    case " $own " in
        *" $1 "*) return 0 ;;
    esac
    echo "build-trees: the $stage line of ./test.sh may not build build/$1" \
        "(its folders: ${own:-none}; see scripts/build-owners)" >&2
    return 3
}

# The shell variable that keeps the process holding TREE's lock.
tamoscn_tree_holder_var() { # TREE
    printf 'TAMOSCN_TREE_HOLDER_%s' "$(printf '%s' "$1" | tr -c 'A-Za-z0-9_' '_')"
}

# The lock is held by a small process of its own (flock, then tail waiting for this shell to
# end), not by a descriptor of this shell: a descriptor would be inherited by every program the
# shell starts, and a daemon among them (a wineserver) would keep the folder locked after the
# script had gone. The holder lets go within a second of the shell's end, however it ends.
tamoscn_tree_lock() { # TREE
    local tree=$1 lock ready holder me waited=0 i
    tamoscn_tree_owned "$tree" || return 3
    case " ${TAMOSCN_TREES_HELD:-} " in
        *" $tree "*) return 0 ;;
    esac
    mkdir -p "$TAMOSCN_ROOT/build/.locks" || return 1
    lock="$TAMOSCN_ROOT/build/.locks/$(printf '%s' "$tree" | tr -c 'A-Za-z0-9_.-' '_').lock"
    me=$BASHPID # this shell's own process, not the holder's, which is a fork of it
    ready="$lock.$me.ready"
    rm -f "$ready"
    flock "$lock" bash -c 'echo >"$1"; exec tail --pid="$2" -f /dev/null' _ "$ready" "$me" \
        </dev/null >/dev/null 2>&1 &
    holder=$!
    disown "$holder" # never waited for by the script's own waits
    for ((i = 0; ; i++)); do
        [ -f "$ready" ] && break
        if ! kill -0 "$holder" 2>/dev/null; then
            echo "build-trees: cannot lock build/$tree ($lock)" >&2
            return 1
        fi
        if [ "$waited" = 0 ] && [ "$i" -ge 5 ]; then
            echo "build-trees: waiting for another build or test run of build/$tree in this checkout" >&2
            waited=1
        fi
        sleep 0.05
    done
    rm -f "$ready"
    printf -v "$(tamoscn_tree_holder_var "$tree")" '%s' "$holder"
    export TAMOSCN_TREES_HELD="${TAMOSCN_TREES_HELD:-} $tree"
}

tamoscn_tree_unlock() { # TREE
    local tree=$1 name var held=""
    var=$(tamoscn_tree_holder_var "$tree")
    [ -n "${!var:-}" ] || return 0
    kill "${!var}" 2>/dev/null
    while kill -0 "${!var}" 2>/dev/null; do sleep 0.05; done
    unset "$var"
    for name in ${TAMOSCN_TREES_HELD:-}; do
        [ "$name" = "$tree" ] || held+=" $name"
    done
    export TAMOSCN_TREES_HELD="$held"
}
