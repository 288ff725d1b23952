#!/usr/bin/env bash
# scripts/run refuses what it cannot do before it builds or runs anything,
# each time with a message that says what was wrong; and, in a stand-in
# clone whose build does nothing and whose program is a small script, it
# waits for exactly the program's own instances and leaves no files where it
# should not; and with a real program that restarts itself, it ends with the
# status of the instance that failed and names it.
#   run_arguments_test.sh RUN_LAUNCHER RESTART_DEMO PLAY_TREE   (the built programs)
set -uo pipefail
RUN="$(cd "$(dirname "$0")/.." && pwd)/run"
LAUNCHER="$1"
DEMO="$2"
PLAY_TREE_TOOL="${3:?the play-tree program of the build}"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
touch "$SCRATCH/a-file"
failures=0

# expect STATUS TEXT ARGS...: scripts/run ARGS ends with STATUS and says TEXT.
expect()
{
    local status="$1" text="$2"
    shift 2
    local said got=0
    said="$(DISPLAY=:0 "$RUN" "$@" 2>&1 </dev/null)" || got=$?
    if [ "$got" != "$status" ] || [[ "$said" != *"$text"* ]]; then
        echo "FAILED: scripts/run $*: expected status $status and \"$text\", got $got:" >&2
        echo "$said" >&2
        failures=$((failures + 1))
    fi
}

expect 2 "one program at a time: 'skyrend' and 'moravel' were both named" skyrend moravel
expect 2 "--out names '$SCRATCH/a-file', which is a file; it wants a folder" os-demo --headless --out "$SCRATCH/a-file"
expect 2 "unknown program 'nosuch'" nosuch
expect 2 "unknown option --nosuch" os-demo --nosuch
expect 2 "--screen wants WIDTHxHEIGHTxBPP" os-demo --screen 240x320x8
expect 2 "--out needs a value" os-demo --out
expect 2 "no script file '$SCRATCH/none.txt'" os-demo --script "$SCRATCH/none.txt"
expect 2 "--screen 9000x320x16: each side is 1 to 8192 pixels" os-demo --screen 9000x320x16
expect 2 "--screen 240x99999999999999999999x16: each side is 1 to 8192 pixels" os-demo --screen 240x99999999999999999999x16
expect 2 "--screen 0x320x16: each side is 1 to 8192 pixels" os-demo --screen 0x320x16
expect 2 "--out '$SCRATCH/a-file/shots': cannot make or write that folder" os-demo --headless --out "$SCRATCH/a-file/shots"

# The stand-in clone: scripts/run itself, a build that builds nothing (beside
# the play-tree program it would have built), and os-demo's program replaced by a script that does what its first argument
# says. Where it stays running it takes the program's name (exec -a), as a
# real program's process shows it.
CLONE="$SCRATCH/clone"
PROGRAM="$CLONE/build/device/Program Files/OsDemo/OsDemo"
mkdir -p "$CLONE/scripts" "$(dirname "$PROGRAM")" "$SCRATCH/here"
cp "$RUN" "$CLONE/scripts/run"
mkdir -p "$CLONE/build/scripts/play_tree"
cp "$PLAY_TREE_TOOL" "$CLONE/build/scripts/play_tree/play-tree"
printf '#!/bin/sh\nexit 0\n' >"$CLONE/scripts/build"
mkdir -p "$CLONE/build/scripts/launcher"
cp "$LAUNCHER" "$CLONE/build/scripts/launcher/run_launcher"
cat >"$PROGRAM" <<'PROGRAM'
#!/usr/bin/env bash
case "$1" in
    # runs until ended; says its process id in the file $2
    hold) echo $$ >"$2.partial" && mv "$2.partial" "$2" && exec -a "$0" sleep 600 ;;
    # another copy runs: this one stands back
    second) echo "another copy is running; this copy ends" >&2; exit 0 ;;
    # starts itself again and ends; the restarted copy writes $2 a second later
    restart) "$0" late "$2" & exit 0 ;;
    late) exec -a "$0" bash -c 'sleep 1; touch "$1"' late "$2" ;;
    # the platform refused the input script
    refuse) echo "the script is refused" >&2; exit 2 ;;
    # the last screen of a run without a script
    last) mkdir -p "$OS_OUT" && : >"$OS_OUT/last.png" ;;
esac
PROGRAM
chmod +x "$CLONE/scripts/build" "$PROGRAM"
CLONE_RUN="$CLONE/scripts/run"

# clone_run STATUS ARGS...: the stand-in clone's scripts/run ARGS, from a
# folder of its own, ends (a hang is cut after 60 s) with STATUS.
clone_run()
{
    local status="$1" got=0
    shift
    (cd "$SCRATCH/here" && timeout 60 "$CLONE_RUN" "$@" >"$SCRATCH/said" 2>&1 </dev/null) || got=$?
    if [ "$got" != "$status" ]; then
        echo "FAILED: scripts/run $*: expected status $status, got $got:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
        return 1
    fi
}

# A second run of a program already running returns when its own copy stands
# back, not when the first run's copy ends; the first run waits for its own.
(cd "$SCRATCH/here" && exec "$CLONE_RUN" os-demo --headless -- hold "$SCRATCH/first.pid" >/dev/null 2>&1) &
first_run=$!
for _ in $(seq 600); do
    [ -s "$SCRATCH/first.pid" ] && break
    sleep 0.1
done
if [ -s "$SCRATCH/first.pid" ]; then
    clone_run 0 os-demo --headless -- second
    kill -0 "$first_run" 2>/dev/null || {
        echo "FAILED: the first run ended with the second" >&2
        failures=$((failures + 1))
    }
    kill "$(cat "$SCRATCH/first.pid")"
else
    echo "FAILED: the first run's program never started" >&2
    failures=$((failures + 1))
fi
wait "$first_run"

# A restarted copy is waited for.
clone_run 0 os-demo --headless -- restart "$SCRATCH/restarted" &&
    { [ -e "$SCRATCH/restarted" ] || {
        echo "FAILED: scripts/run returned before the restarted copy ended" >&2
        failures=$((failures + 1))
    }; }

# A refused script leaves no --out folder behind.
echo "wait 10" >"$SCRATCH/script.txt"
clone_run 2 os-demo --script "$SCRATCH/script.txt" --out "$SCRATCH/shots" -- refuse
if [ -e "$SCRATCH/shots" ]; then
    echo "FAILED: a refused script's run made its --out folder" >&2
    failures=$((failures + 1))
fi

# Without --out, the last screen of a run without a script is kept in the
# play tree, not in the folder the run was started from.
if clone_run 0 os-demo --headless -- last; then
    if [ -e "$SCRATCH/here/last.png" ] || [ ! -e "$CLONE/build/play/last.png" ] ||
        ! grep -qF "last screen: $CLONE/build/play/last.png" "$SCRATCH/said"; then
        echo "FAILED: the last screen went elsewhere than build/play/last.png:" >&2
        cat "$SCRATCH/said" >&2
        ls "$SCRATCH/here" >&2
        failures=$((failures + 1))
    fi
fi
# The engine's restart demo stands in for the showcase: a real program that
# restarts itself through the platform, crashes or misses a shot on purpose
# (engine/platform/tests/restart/restart_demo.cpp).
SHOWCASE="$CLONE/build/device/Program Files/Platform Showcase/PlatformShowcase"
mkdir -p "$(dirname "$SHOWCASE")"
cp "$DEMO" "$SHOWCASE"
ulimit -c 0
printf 'wait 100\nshot after\n' >"$SCRATCH/after.txt"
mkdir -p "$SCRATCH/blocked/last.png.partial/kept" # no screenshot can be written there
# run_ends STATUS TEXT ARGS...: the clone's scripts/run showcase ARGS ends with
# STATUS and says TEXT.
run_ends()
{
    local status="$1" text="$2"
    shift 2
    clone_run "$status" showcase "$@" || return
    if ! grep -qF -- "$text" "$SCRATCH/said"; then
        echo "FAILED: scripts/run showcase $*: expected \"$text\", got:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
    fi
}
run_ends 139 'PlatformShowcase ARG:crash (process' \
    --script "$SCRATCH/after.txt" --out "$SCRATCH/shots" -- ARG:restart:crash
grep -qF 'was killed by signal 11 (SIGSEGV)' "$SCRATCH/said" ||
    { echo "FAILED: the crash's signal was not named" >&2; failures=$((failures + 1)); }
run_ends 3 'PlatformShowcase ARG:second (process' \
    --script "$SCRATCH/after.txt" --out "$SCRATCH/shots" -- ARG:restart
run_ends 3 "showcase's last screen could not be written to $SCRATCH/blocked/last.png" \
    --headless --out "$SCRATCH/blocked" -- ARG:hold
run_ends 0 "showcase ended by itself" --headless --out "$SCRATCH/early" -- ARG:end

# A run the user ended. The clone's scripts/run showcase ARG:hold starts as a
# terminal starts a command (a process group of its own, Ctrl+C not ignored:
# set -m), headless or in a window behind xvfb-run. Once the program is up,
# the signal goes to the run's group, as Ctrl+C or a closed terminal sends
# it, or to scripts/run's process alone; the run ends with 128 + the signal,
# names no instance, and leaves none of its processes running.
printf 'wait 3600000\n' >"$SCRATCH/hold.txt" # longer than the demo holds (30 s)
ended_by_user()
{
    local mode="$1" signal="$2" target="$3" status="$4" got=0
    local job="$SCRATCH/job.pid" report="$CLONE/build/play/device/report.txt"
    local prefix=() options=(--headless --script "$SCRATCH/hold.txt")
    if [ "$mode" = window ]; then
        prefix=(env "DISPLAY=$DISPLAY_OF_TEST")
        options=()
    fi
    rm -f "$job" "$report"
    (cd "$SCRATCH/here" && SDL_AUDIODRIVER=dummy exec timeout 60 "${prefix[@]}" bash -c \
        'set -m; said="$1" job="$2"; shift 2; "$@" 2>"$said" </dev/null & echo $! >"$job"; wait $!' \
        job "$SCRATCH/said" "$job" "$CLONE_RUN" showcase "${options[@]}" -- ARG:hold 2>/dev/null) &
    local runner=$!
    for _ in $(seq 300); do
        [ "$(cat "$report" 2>/dev/null)" = "ARG:hold created" ] && break
        sleep 0.1
    done
    if [ "$(cat "$report" 2>/dev/null)" != "ARG:hold created" ]; then
        echo "FAILED: $mode: the program never opened its window" >&2
        failures=$((failures + 1))
    elif [ "$target" = group ]; then
        kill -s "$signal" -- "-$(cat "$job")"
    else
        kill -s "$signal" "$(cat "$job")"
    fi
    wait "$runner" || got=$?
    local left
    left="$(pgrep -f -- "$CLONE/build/play/" | tr '\n' ' ')"
    if [ "$got" != "$status" ] || [ -s "$SCRATCH/said" ] || [ -n "$left" ]; then
        echo "FAILED: $mode, SIG$signal to the run's $target: expected status $status, no line and nothing" \
            "left running; got $got, processes left: '$left', said:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
        [ -z "$left" ] || kill -KILL $left 2>/dev/null
    fi
}
modes=(headless)
# The runs in a window share one virtual X server of the test's own, which
# picks a free display itself: a server and clean-up of its own for each run
# (xvfb-run) would race with the other tests' servers on a busy machine.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 5 -nolisten tcp 5>"$SCRATCH/display" 2>/dev/null &
    XVFB=$!
    trap 'kill "$XVFB" 2>/dev/null; rm -rf "$SCRATCH"' EXIT
    for _ in $(seq 100); do
        [ -s "$SCRATCH/display" ] && break
        sleep 0.1
    done
    if [ -s "$SCRATCH/display" ]; then
        DISPLAY_OF_TEST=":$(head -n 1 "$SCRATCH/display")"
        modes+=(window)
    else
        echo "FAILED: the test's X server did not start" >&2
        failures=$((failures + 1))
    fi
else
    echo "Xvfb is not installed: the runs in a window are not tried" >&2
fi
for mode in "${modes[@]}"; do
    ended_by_user "$mode" INT group 130
    ended_by_user "$mode" TERM process 143
    ended_by_user "$mode" INT process 130
    ended_by_user "$mode" TERM group 143
done
[ "$failures" = 0 ]
