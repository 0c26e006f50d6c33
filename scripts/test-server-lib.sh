# Shared by the test-server scripts; sourced, not run.

# start_in_background DIR READYFILE NAME COMMAND...
# Starts COMMAND in the background (its output in DIR/stdout.log, its process in DIR/pid) and
# waits up to ten seconds for it to write READYFILE, which it does once it listens.
start_in_background() {
    local dir=$1 ready=$2 name=$3
    shift 3
    "$@" >"$dir/stdout.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
        [ -s "$ready" ] && return 0
        if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    cat "$dir/stdout.log" >&2
    echo "the $name test server did not start" >&2
    exit 1
}

# stop_server DIR: stops what start_in_background started and removes DIR.
stop_server() {
    local dir=$1
    if [ -f "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
