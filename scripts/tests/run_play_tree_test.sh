#!/usr/bin/env bash
# What scripts/run's play tree keeps across rebuilds, through scripts/run and
# the play-tree program (its first argument; the rules themselves are tested
# in scripts/play_tree/tests), in a stand-in clone whose build does nothing
# and whose program is a small script: what the program saved stays when the
# build renews its shipped copy, what the build renews comes in; a damaged
# record never stops a run nor keeps an old program; a play tree laid by an
# earlier scripts/run, with no record, keeps a hand-changed file beside the
# build's; a renewal that cannot write starts nothing and fails. Given the
# build's device tree (its second argument), the same for
# the motorbike game's settings, switched by the game itself. The third
# argument is the built launcher that scripts/run runs the program with.
set -uo pipefail
RUN="$(cd "$(dirname "$0")/.." && pwd)/run"
PLAY_TREE_TOOL="${1:?the play-tree program of the build}"
LAUNCHER="${3:?the run launcher of the build}"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failures=0

CLONE="$SCRATCH/clone"
BUILD="$CLONE/build/device"
PLAY="$CLONE/build/play/device"
RECORD="$CLONE/build/play/.manifest-device"
DEMO="Program Files/OsDemo"
GUI="$DEMO/resources/GUI"
mkdir -p "$CLONE/scripts" "$SCRATCH/here"
cp "$RUN" "$CLONE/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$CLONE/scripts/build"
chmod +x "$CLONE/scripts/build"
# A clone's build made afresh gets the launcher too.
lay_launcher()
{
    mkdir -p "$CLONE/build/scripts/launcher"
    cp "$LAUNCHER" "$CLONE/build/scripts/launcher/run_launcher"
}

# new_build: an empty build tree beside the play-tree program the build made.
new_build()
{
    rm -rf "$CLONE/build"
    mkdir -p "$BUILD/$DEMO" "$BUILD/My Documents" "$CLONE/build/scripts/play_tree"
    cp "$PLAY_TREE_TOOL" "$CLONE/build/scripts/play_tree/play-tree"
    lay_launcher
}

# ship PATH TEXT: the build writes TEXT as its file PATH (in place, as a
# build step rewrites its output).
ship()
{
    mkdir -p "$(dirname "$BUILD/$1")"
    printf '%s\n' "$2" >"$BUILD/$1"
}

# The program: "save PATH TEXT..." writes each TEXT as the device file PATH,
# the way the programs save (a whole new file renamed over the old one).
lay_program()
{
    cat >"$BUILD/$DEMO/OsDemo" <<PROGRAM
#!/usr/bin/env bash
# program build $1
: >"\$OS_DEVICE_ROOT/started"
[ "\$1" = save ] || exit 0
shift
while [ \$# -ge 2 ]; do
    printf '%s\n' "\$2" >"\$OS_DEVICE_ROOT/\$1.tmp" && mv "\$OS_DEVICE_ROOT/\$1.tmp" "\$OS_DEVICE_ROOT/\$1"
    shift 2
done
PROGRAM
    chmod +x "$BUILD/$DEMO/OsDemo"
}

# The first build: a settings page the program writes back (with its shipped
# copy in "defaults"), the registry, content (planes whose names have a space
# and a comma, a vehicle in a folder of its own) and a link beside the program.
first_build()
{
    new_build
    lay_program 1
    ln -s OsDemo "$BUILD/$DEMO/OsDemo-server"
    ship "$GUI/gsetting.properties" "gsetting=shipped 1"
    ship "$GUI/defaults/gsetting.properties" "gsetting=shipped 1"
    ship registry "[HKEY_LOCAL_MACHINE] shipped 1"
    ship "$DEMO/aircraft/plane_swift mk2.properties" "SWIFT MK2"
    ship "$DEMO/aircraft/plane_swift_mk2.properties" "SWIFT,MK2"
    ship "$DEMO/Big,Truck/vehicle.properties" "Big,Truck"
    ship "$DEMO/track.txt" "track 1"
}

# renew_build: the next build renews the program and every shipped file,
# drops the stale plane and vehicle, and ships a new track.
renew_build()
{
    lay_program 2
    ship "$GUI/gsetting.properties" "gsetting=shipped 2, longer"
    ship "$GUI/defaults/gsetting.properties" "gsetting=shipped 2, longer"
    ship registry "[HKEY_LOCAL_MACHINE] shipped 2, longer"
    ship "$DEMO/aircraft/plane_swift mk2.properties" "SWIFT MK2, renewed"
    rm "$BUILD/$DEMO/aircraft/plane_swift_mk2.properties"
    rm -r "$BUILD/$DEMO/Big,Truck"
    ship "$DEMO/track.txt" "track 2, renewed"
    ship "$DEMO/new track.txt" "new track"
}

# run_program ARGS...: the clone's scripts/run ARGS (a hang is cut after
# 90 s); what it said is in $SCRATCH/said.
run_program()
{
    local got=0
    (cd "$SCRATCH/here" && timeout 90 "$CLONE/scripts/run" "$@" >"$SCRATCH/said" 2>&1 </dev/null) || got=$?
    if [ "$got" != 0 ]; then
        echo "FAILED: scripts/run $*: status $got:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
    fi
}

# run ARGS...: the stand-in program run with ARGS.
run()
{
    run_program os-demo --headless -- "$@"
}

# expect_play SCENARIO TABLE: each line of TABLE is "PATH|TEXT": the play
# tree's PATH holds TEXT, or is absent for "-", or is a link to TEXT after
# "->", or is the same as the build's for "=build".
expect_play()
{
    local scenario="$1" path want got
    while IFS='|' read -r path want; do
        [ -n "$path" ] || continue
        if [ "$want" = - ]; then
            got="$([ -e "$PLAY/$path" ] || [ -L "$PLAY/$path" ] && echo present || echo -)"
        elif [ "$want" = =build ]; then
            got="$(cmp -s "$BUILD/$path" "$PLAY/$path" && echo "=build" || echo "not the build's")"
        elif [[ "$want" == '->'* ]]; then
            got="->$(readlink "$PLAY/$path")"
        else
            got="$(cat "$PLAY/$path" 2>&1)"
        fi
        if [ "$got" != "$want" ]; then
            echo "FAILED: $scenario: build/play/device/$path holds \"$got\", expected \"$want\"" >&2
            failures=$((failures + 1))
        fi
    done <<<"$2"
}

# expect_said SCENARIO TEXT: the last run said TEXT.
expect_said()
{
    if ! grep -qF -- "$2" "$SCRATCH/said"; then
        echo "FAILED: $1: scripts/run did not say \"$2\"; it said:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
    fi
}

# expect_nothing_beside SCENARIO: nothing is left beside the play tree but
# its record and the lock.
expect_nothing_beside()
{
    local left
    for left in "$CLONE"/build/play/* "$CLONE"/build/play/.[!.]*; do
        case "${left##*/}" in
            device | .manifest-device | .lock | '*' | '.[!.]*') ;;
            *)
                echo "FAILED: $1: scripts/run left $left in build/play" >&2
                failures=$((failures + 1))
                ;;
        esac
    done
}

# The player's saves: the settings and the registry, one plane changed by
# hand, a score file of the program's own.
SAVES=(save "$GUI/gsetting.properties" "gsetting=player's"
    registry "[HKEY_LOCAL_MACHINE] player's stage 7"
    "$DEMO/aircraft/plane_swift_mk2.properties" "SWIFT,MK2 changed here"
    "$DEMO/racescore.properties" "score=120")

# 1. A play tree this scripts/run laid and keeps a record of.
first_build
run "${SAVES[@]}"
renew_build
run
expect_play "a rebuild after saves" "
$DEMO/OsDemo|=build
$DEMO/OsDemo-server|->OsDemo
$GUI/gsetting.properties|gsetting=player's
$GUI/defaults/gsetting.properties|gsetting=shipped 2, longer
registry|[HKEY_LOCAL_MACHINE] player's stage 7
$DEMO/aircraft/plane_swift mk2.properties|SWIFT MK2, renewed
$DEMO/aircraft/plane_swift_mk2.properties|SWIFT,MK2 changed here
$DEMO/Big,Truck|-
$DEMO/track.txt|track 2, renewed
$DEMO/new track.txt|new track
$DEMO/racescore.properties|score=120"
expect_said "a rebuild after saves" \
    "scripts/run: keeps build/play/device/$GUI/gsetting.properties as it was saved; the build's copy is $BUILD/$GUI/gsetting.properties"
expect_said "a rebuild after saves" \
    "keeps build/play/device/$DEMO/aircraft/plane_swift_mk2.properties as it was saved, though the build no longer has it"
# What a run killed while it copied left beside the play tree goes.
printf 'track' >"$CLONE/build/play/.incoming-99999"
printf 'half a record' >"$RECORD.partial"
run
expect_nothing_beside "a run after a killed one"

# 2. A damaged record: the run goes on as for a play tree without one, says
# so in one line, and a rebuild's program still comes in.
ship "$DEMO/track.txt" "track 3"
lay_program 3
# One NUL byte in its middle.
size=$(stat -c %s "$RECORD")
{ head -c $((size / 2)) "$RECORD"; printf '\0'; tail -c +$((size / 2 + 1)) "$RECORD"; } >"$SCRATCH/damaged"
cp "$SCRATCH/damaged" "$RECORD"
run
expect_said "a record with a NUL byte" "scripts/run: cannot read build/play/.manifest-device"
expect_play "a record with a NUL byte" "
$DEMO/OsDemo|=build
$DEMO/track.txt|track 3
$DEMO/track.txt.old|track 2, renewed
$GUI/gsetting.properties|gsetting=player's"
# Cut short, then a rebuild.
truncate -s 64 "$RECORD"
lay_program 4
ship "$DEMO/new track.txt" "new track 4"
run
expect_play "a record cut short" "
$DEMO/OsDemo|=build
$DEMO/new track.txt|new track 4
$GUI/gsetting.properties|gsetting=player's"
printf 'not a manifest' >"$RECORD"
run
expect_said "another program's file as the record" "cannot read build/play/.manifest-device"

# 3. A play tree laid by an earlier scripts/run (a copy of the build, no
# record), where the program saved and a plane was changed by hand, then the
# build renewed. The program and the untouched content take the build's; the
# hand-changed plane is kept beside the build's; the content that the
# clone's content/retired.txt names goes (the build dropped the vehicle),
# and what the build still has under a retired name stays.
first_build
mkdir -p "$CLONE/content"
printf '# retired\n\n%s\n%s\n' "$DEMO/Big,Truck/*" "$DEMO/track*" >"$CLONE/content/retired.txt"
mkdir -p "$PLAY"
cp -a "$BUILD/." "$PLAY/"
(cd "$PLAY/$DEMO" && OS_DEVICE_ROOT="$PLAY" ./OsDemo "${SAVES[@]}")
printf 'SWIFT MK2 painted\n' >"$PLAY/$DEMO/aircraft/plane_swift mk2.properties"
renew_build
run
expect_play "a play tree with no record" "
$DEMO/OsDemo|=build
$GUI/gsetting.properties|gsetting=player's
$DEMO/aircraft/plane_swift mk2.properties|SWIFT MK2, renewed
$DEMO/aircraft/plane_swift mk2.properties.old|SWIFT MK2 painted
$DEMO/aircraft/plane_swift_mk2.properties|SWIFT,MK2 changed here
$DEMO/track.txt|track 2, renewed
$DEMO/Big,Truck|-"
expect_said "a play tree with no record" \
    "keeps what build/play/device/$DEMO/aircraft/plane_swift mk2.properties held as build/play/device/$DEMO/aircraft/plane_swift mk2.properties.old"
expect_said "a play tree with no record" \
    "removes build/play/device/$DEMO/Big,Truck/vehicle.properties, which an earlier build shipped and this one does not"
rm "$CLONE/content/retired.txt"

# 5. A renewal that cannot write (no file may grow, as on a full disk): the
# run names what it could not renew, starts no program and fails; the next
# run that can write renews the tree.
lay_program 5
ship "$DEMO/track.txt" "track 5"
rm -f "$PLAY/started"
# (Its output through a pipe: the limit is the run's alone.)
(cd "$SCRATCH/here" && ulimit -f 0 && trap '' XFSZ && exec timeout 90 "$CLONE/scripts/run" os-demo --headless) \
    </dev/null 2>&1 | cat >"$SCRATCH/said"
got="${PIPESTATUS[0]}"
if [ "$got" = 0 ] || [ -e "$PLAY/started" ]; then
    echo "FAILED: a renewal that cannot write: scripts/run ended $got and the program started:" \
        "$([ -e "$PLAY/started" ] && echo yes || echo no)" >&2
    failures=$((failures + 1))
fi
expect_said "a renewal that cannot write" "scripts/run: could not renew build/play/device/$DEMO/OsDemo ("
expect_said "a renewal that cannot write" "os-demo was not started: build/play/device could not be renewed"
expect_play "a renewal that cannot write" "
$DEMO/track.txt|track 2, renewed"
run
expect_play "a renewal that can write again" "
$DEMO/OsDemo|=build
$DEMO/track.txt|track 5
started|"

# 4. The motorbike game from the build's device tree: music switched off on
# its settings page by taps (cover, intro, motocross, play, settings, the
# music's "Off", "Done"), then the build's settings page renewed: once the
# same content in a newer file (what a rebuild does), once new content.
DEVICE="${2:-}"
MORAVEL="Program Files/Vasko-Moravel"
SETTINGS="$MORAVEL/resources/GUI/gsetting.properties"
if [ -n "$DEVICE" ] && [ -x "$DEVICE/$MORAVEL/bin/Vasko-Moravel" ]; then
    new_build
    cp -a "$DEVICE/$MORAVEL" "$BUILD/Program Files/"
    cp -a "$DEVICE/registry" "$BUILD/"
    printf '%s\n' "wait 1500" "tap 120 151" "wait 2300" "tap 162 225" "wait 2000" "tap 174 265" "wait 1000" \
        "tap 120 196" "wait 600" "tap 124 131" "wait 300" "tap 120 256" "wait 1500" >"$SCRATCH/music-off.txt"
    printf 'wait 100\n' >"$SCRATCH/start.txt"
    # A run of its own: not one that stands back for a copy someone plays.
    export OS_INSTANCE="play-tree-test-$$"
    music_off()
    {
        grep -qE '^musicSwitch=.*selected:1' "$PLAY/$SETTINGS" || {
            echo "FAILED: $1: the motorbike game's music is not off:" >&2
            grep -E '^musicSwitch=' "$PLAY/$SETTINGS" >&2
            failures=$((failures + 1))
        }
    }
    run_program moravel --script "$SCRATCH/music-off.txt" --out "$SCRATCH/shots"
    music_off "the settings page"
    touch "$BUILD/$SETTINGS" "$BUILD/$(dirname "$SETTINGS")/defaults/gsetting.properties"
    run_program moravel --script "$SCRATCH/start.txt" --out "$SCRATCH/shots"
    music_off "a rebuild"
    printf '# renewed\n' >>"$BUILD/$SETTINGS"
    run_program moravel --script "$SCRATCH/start.txt" --out "$SCRATCH/shots"
    music_off "a rebuild with a new settings page"
    expect_said "a rebuild with a new settings page" "keeps build/play/device/$SETTINGS as it was saved"
else
    echo "no motorbike game in '$DEVICE': its scenario is left out" >&2
fi

expect_nothing_beside "the last run"
[ "$failures" = 0 ]
