# Sourced by bash scripts that configure, build or run a build folder (build/<TREE>).
#
#   TAMOSCN_ROOT=<source tree> . scripts/lib/build-trees.sh
#   tamoscn_tree_lock TREE      waits for, then holds, the folder's lock for this shell and
#                               its children; refuses (status 3) a folder that the running
#                               line of ./test.sh (TAMOSCN_STAGE) does not own (scripts/build-owners)
#   tamoscn_tree_unlock TREE    gives it back (a shell's exit does too)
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

# The shell variable that keeps the descriptor of TREE's lock.
tamoscn_tree_fd_var() { # TREE
    printf 'TAMOSCN_TREE_FD_%s' "$(printf '%s' "$1" | tr -c 'A-Za-z0-9_' '_')"
}

tamoscn_tree_lock() { # TREE
    local tree=$1 fd lock
    tamoscn_tree_owned "$tree" || return 3
    case " ${TAMOSCN_TREES_HELD:-} " in
        *" $tree "*) return 0 ;;
    esac
    mkdir -p "$TAMOSCN_ROOT/build/.locks" || return 1
    lock="$TAMOSCN_ROOT/build/.locks/$(printf '%s' "$tree" | tr -c 'A-Za-z0-9_.-' '_').lock"
    exec {fd}>"$lock" || return 1
    if ! flock -n "$fd"; then
        echo "build-trees: waiting for another build or test run of build/$tree in this checkout" >&2
        flock "$fd" || return 1
    fi
    printf -v "$(tamoscn_tree_fd_var "$tree")" '%s' "$fd"
    export TAMOSCN_TREES_HELD="${TAMOSCN_TREES_HELD:-} $tree"
}

tamoscn_tree_unlock() { # TREE
    local tree=$1 name var held=""
    var=$(tamoscn_tree_fd_var "$tree")
    [ -n "${!var:-}" ] || return 0
    eval "exec ${!var}>&-"
    unset "$var"
    for name in ${TAMOSCN_TREES_HELD:-}; do
        [ "$name" = "$tree" ] || held+=" $name"
    done
    export TAMOSCN_TREES_HELD="$held"
}
