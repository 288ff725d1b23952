#!/usr/bin/env bash
# scripts/skyrend-multiplayer, in a stand-in clone whose build does nothing
# and whose game is a small script: it waits for all three games, names the
# one that crashed (after the game it is) and ends with its status; Ctrl+C
# ends every game and the script with 130, leaving nothing running.
#   multiplayer_test.sh RUN_LAUNCHER PLAY_TREE   (the built programs)
set -uo pipefail
SOURCE="$(cd "$(dirname "$0")/.." && pwd)/skyrend-multiplayer"
LAUNCHER="${1:?the run_launcher program of the build}"
PLAY_TREE_TOOL="${2:?the play-tree program of the build}"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failures=0

CLONE="$SCRATCH/clone"
GAME="$CLONE/build/device/Program Files/Vasko-Skyrend"
mkdir -p "$CLONE/scripts" "$CLONE/build/scripts/play_tree" "$CLONE/build/scripts/launcher" "$GAME/bin" \
    "$GAME/resources/GUI"
cp "$SOURCE" "$CLONE/scripts/skyrend-multiplayer"
cp "$PLAY_TREE_TOOL" "$CLONE/build/scripts/play_tree/play-tree"
cp "$LAUNCHER" "$CLONE/build/scripts/launcher/run_launcher"
printf '#!/bin/sh\nexit 0\n' >"$CLONE/scripts/build"
printf 'portNumber=x text:1\n' >"$GAME/resources/GUI/ZEDEdoridSetting.properties"
printf 'serverIP=x text:1\nserverPort=x text:1\n' >"$GAME/resources/GUI/MPGLogin.properties"
# The game: says its process id in a file named after its instance, then
# runs until the file "stop" exists.
cat >"$GAME/bin/Vasko-Skyrend" <<'GAME'
#!/usr/bin/env bash
echo $$ >"$MP_FOLDER/$OS_INSTANCE.partial" && mv "$MP_FOLDER/$OS_INSTANCE.partial" "$MP_FOLDER/$OS_INSTANCE.pid"
while [ ! -e "$MP_FOLDER/stop" ]; do sleep 0.1; done
GAME
chmod +x "$CLONE/scripts/build" "$GAME/bin/Vasko-Skyrend"
export MP_FOLDER="$SCRATCH/games"

# ends_with STATUS ACTION: the clone's script, started as a terminal starts a
# command (a process group of its own: set -m), on a port of a free range;
# once the three games run, ACTION (crash: player2 is killed by SIGSEGV and
# the others end; interrupt: SIGINT to the script's group, as Ctrl+C), then
# the script ends with STATUS and leaves none of the games running.
ends_with()
{
    local status="$1" action="$2" got=0
    rm -rf "$MP_FOLDER"
    mkdir -p "$MP_FOLDER"
    DISPLAY=:0 timeout 60 bash -c 'set -m; said="$1" job="$2"; shift 2; "$@" 2>"$said" </dev/null & echo $! >"$job"
        wait $!' job "$SCRATCH/said" "$SCRATCH/job" "$CLONE/scripts/skyrend-multiplayer" $((40000 + RANDOM % 20000)) \
        2>/dev/null &
    local runner=$!
    for _ in $(seq 300); do
        [ -e "$MP_FOLDER/server.pid" ] && [ -e "$MP_FOLDER/player1.pid" ] && [ -e "$MP_FOLDER/player2.pid" ] && break
        sleep 0.1
    done
    if [ ! -e "$MP_FOLDER/player2.pid" ]; then
        echo "FAILED: $action: the games never started" >&2
        failures=$((failures + 1))
    elif [ "$action" = crash ]; then
        kill -SEGV "$(cat "$MP_FOLDER/player2.pid")"
    else
        kill -INT -- "-$(cat "$SCRATCH/job")"
    fi
    touch "$MP_FOLDER/stop"
    wait "$runner" || got=$?
    local left
    left="$(pgrep -f -- "$CLONE/build/play/" | tr '\n' ' ')"
    if [ "$got" != "$status" ] || [ -n "$left" ]; then
        echo "FAILED: $action: expected status $status and nothing left running; got $got, left: '$left', said:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
        [ -z "$left" ] || kill -KILL $left 2>/dev/null
    fi
}

ends_with 139 crash
pattern='^player2: Vasko-Skyrend ARG:MPGLogin \(process [0-9]+\) was killed by signal 11 \(SIGSEGV\)$'
if ! grep -qE "$pattern" "$SCRATCH/said" || [ "$(wc -l <"$SCRATCH/said")" != 1 ]; then
    echo "FAILED: the crashed game was not named in one line of its own:" >&2
    cat "$SCRATCH/said" >&2
    failures=$((failures + 1))
fi
ends_with 130 interrupt
if [ -s "$SCRATCH/said" ]; then
    echo "FAILED: Ctrl+C named a game:" >&2
    cat "$SCRATCH/said" >&2
    failures=$((failures + 1))
fi
[ "$failures" = 0 ]
