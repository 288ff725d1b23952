#!/usr/bin/env bash
# What scripts/skyrend-multiplayer makes of its three play trees, in a
# stand-in clone whose build does nothing and whose game is a small script:
# the port and address it sets in the templates are no save of a player's,
# so the build's renewed templates come in (with them set), while a page a
# game saved stays; a renewal that cannot write starts no game and fails.
# Its first argument is the build's play-tree program, its second the run
# launcher.
set -uo pipefail
SCRIPT="$(cd "$(dirname "$0")/.." && pwd)/skyrend-multiplayer"
PLAY_TREE_TOOL="${1:?the play-tree program of the build}"
LAUNCHER="${2:?the run launcher of the build}"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failures=0

CLONE="$SCRATCH/clone"
BUILD="$CLONE/build/device"
GAME="Program Files/Vasko-Skyrend"
GUI="$GAME/resources/GUI"
WHO=(server player1 player2)
mkdir -p "$CLONE/scripts" "$CLONE/build/scripts/play_tree" "$CLONE/build/scripts/launcher" "$BUILD/$GAME/bin" \
    "$BUILD/$GUI/defaults"
cp "$SCRIPT" "$CLONE/scripts/skyrend-multiplayer"
printf '#!/bin/sh\nexit 0\n' >"$CLONE/scripts/build"
chmod +x "$CLONE/scripts/build"
cp "$PLAY_TREE_TOOL" "$CLONE/build/scripts/play_tree/play-tree"
cp "$LAUNCHER" "$CLONE/build/scripts/launcher/run_launcher"
# The game notes that it started, and ends.
printf '#!/bin/sh\n: >"$OS_DEVICE_ROOT/started"\n' >"$BUILD/$GAME/bin/Vasko-Skyrend"
chmod +x "$BUILD/$GAME/bin/Vasko-Skyrend"

# ship_pages N: build N's log-on page and server settings, and their shipped
# copies.
ship_pages()
{
    local page
    for page in "$GUI/MPGLogin.properties" "$GUI/defaults/MPGLogin.properties"; do
        printf '%s\n' "title=type:Label, text:Log on $1" "serverIP=type:EDIT, text:10.0.0.1" \
            "serverPort=type:EDIT, text:8888" "userName=type:EDIT, text:" >"$BUILD/$page"
    done
    for page in "$GUI/ZEDEdoridSetting.properties" "$GUI/defaults/ZEDEdoridSetting.properties"; do
        printf '%s\n' "title=type:Label, text:Server $1" "portNumber=type:EDIT, text:8888" >"$BUILD/$page"
    done
}

# play PORT: the script run with PORT (a hang cut after 60 s); its status in
# $got, what it said in $SCRATCH/said. "limited" first: no file may grow.
play()
{
    local limit=unlimited
    [ "$1" = limited ] && { limit=0; shift; }
    rm -f "$CLONE"/build/play/multiplayer/*/started
    (ulimit -f "$limit" && trap '' XFSZ && DISPLAY=:stand-in exec timeout 60 "$CLONE/scripts/skyrend-multiplayer" "$1") \
        </dev/null 2>&1 | cat >"$SCRATCH/said"
    got="${PIPESTATUS[0]}"
}

# expect SCENARIO WHO PATH TEXT...: the play tree of WHO holds the lines TEXT
# as its file PATH.
expect()
{
    local scenario="$1" who="$2" path="$3"
    shift 3
    local want got_text
    want="$(printf '%s\n' "$@")"
    got_text="$(cat "$CLONE/build/play/multiplayer/$who/$path" 2>&1)"
    if [ "$got_text" != "$want" ]; then
        printf 'FAILED: %s: %s holds\n%s\nexpected\n%s\n' "$scenario" "$who's $path" "$got_text" "$want" >&2
        failures=$((failures + 1))
    fi
}

# started SCENARIO YES|NO: whether each game started.
started()
{
    local who there
    for who in "${WHO[@]}"; do
        there=no
        [ -e "$CLONE/build/play/multiplayer/$who/started" ] && there=yes
        if [ "$there" != "$2" ]; then
            echo "FAILED: $1: the $who game started: $there (ended $got); the script said:" >&2
            cat "$SCRATCH/said" >&2
            failures=$((failures + 1))
        fi
    done
}

# said SCENARIO TEXT: whether the script said a line with TEXT (YES|NO).
said()
{
    local there=no
    grep -qF -- "$2" "$SCRATCH/said" && there=yes
    if [ "$there" != "$3" ]; then
        echo "FAILED: $1: said \"$2\": $there; it said:" >&2
        cat "$SCRATCH/said" >&2
        failures=$((failures + 1))
    fi
}

# 1. The first start sets the port and the address in every tree.
ship_pages 1
play 9100
started "the first start" yes
for who in "${WHO[@]}"; do
    expect "the first start" "$who" "$GUI/MPGLogin.properties" "title=type:Label, text:Log on 1" \
        "serverIP=type:EDIT, text:127.0.0.1" "serverPort=type:EDIT, text:9100" "userName=type:EDIT, text:"
    expect "the first start" "$who" "$GUI/ZEDEdoridSetting.properties" "title=type:Label, text:Server 1" \
        "portNumber=type:EDIT, text:9100"
done

# 2. A rebuild renews both templates: every tree takes them, with the port set.
ship_pages 2
play 9100
started "a rebuild" yes
said "a rebuild" "as it was saved" no
for who in "${WHO[@]}"; do
    expect "a rebuild" "$who" "$GUI/MPGLogin.properties" "title=type:Label, text:Log on 2" \
        "serverIP=type:EDIT, text:127.0.0.1" "serverPort=type:EDIT, text:9100" "userName=type:EDIT, text:"
    expect "a rebuild" "$who" "$GUI/ZEDEdoridSetting.properties" "title=type:Label, text:Server 2" \
        "portNumber=type:EDIT, text:9100"
done

# 3. The first player's game saved a name on its log-on page, then a
# rebuild and another port: that page stays, with the new port set.
page="$CLONE/build/play/multiplayer/player1/$GUI/MPGLogin.properties"
sed 's/^userName=.*/userName=type:EDIT, text:ann/' "$page" >"$page.tmp" && mv "$page.tmp" "$page"
ship_pages 3
play 9200
started "a rebuild after a save" yes
said "a rebuild after a save" "keeps build/play/multiplayer/player1/$GUI/MPGLogin.properties as it was saved" yes
said "a rebuild after a save" "keeps build/play/multiplayer/player2" no
expect "a rebuild after a save" player1 "$GUI/MPGLogin.properties" "title=type:Label, text:Log on 2" \
    "serverIP=type:EDIT, text:127.0.0.1" "serverPort=type:EDIT, text:9200" "userName=type:EDIT, text:ann"
expect "a rebuild after a save" player2 "$GUI/MPGLogin.properties" "title=type:Label, text:Log on 3" \
    "serverIP=type:EDIT, text:127.0.0.1" "serverPort=type:EDIT, text:9200" "userName=type:EDIT, text:"

# 4. A renewal that cannot write (no file may grow, as on a full disk): no
# game starts, the script fails and names what it could not renew.
ship_pages 4
play limited 9200
started "a renewal that cannot write" no
[ "$got" != 0 ] || { echo "FAILED: a renewal that cannot write ended 0" >&2; failures=$((failures + 1)); }
said "a renewal that cannot write" \
    "scripts/skyrend-multiplayer: could not renew build/play/multiplayer/server/$GUI/MPGLogin.properties" yes
said "a renewal that cannot write" "nothing was started" yes
play 9200
started "the next start" yes
expect "the next start" server "$GUI/ZEDEdoridSetting.properties" "title=type:Label, text:Server 4" \
    "portNumber=type:EDIT, text:9200"

[ "$failures" = 0 ]
