#!/usr/bin/env bash
# What scripts/test and scripts/fuzz say, in a stand-in clone whose
# installer and build only note that they ran and whose fuzz targets are
# small scripts: scripts/test --help (or an argument it does not know) says
# what it does and its settings and does nothing else; scripts/fuzz counts
# its targets in words that fit the number.
set -uo pipefail
SCRIPTS="$(cd "$(dirname "$0")/.." && pwd)"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
fail()
{
    echo "FAILED: $1; it said:" >&2
    cat "$SCRATCH/said" >&2
    failures=$((failures + 1))
}

CLONE="$SCRATCH/clone"
mkdir -p "$CLONE/scripts" "$CLONE/build-san"
cp "$SCRIPTS/test" "$SCRIPTS/fuzz" "$CLONE/scripts/"
for step in install-deps build; do
    printf '#!/bin/sh\necho "$0 $*" >>"%s/ran"\n' "$SCRATCH" >"$CLONE/scripts/$step"
    chmod +x "$CLONE/scripts/$step"
done

# scripts/test ARGS ends with STATUS, says TEXT and runs nothing.
for case in "0|--help" "0|-h" "2|--nosuch" "2|all" "2|--help --nosuch"; do
    status="${case%%|*}"
    read -r -a args <<<"${case#*|}"
    rm -f "$SCRATCH/ran"
    got=0
    "$CLONE/scripts/test" "${args[@]}" >"$SCRATCH/said" 2>&1 </dev/null || got=$?
    [ "$got" = "$status" ] || fail "scripts/test ${args[*]}: expected status $status, got $got"
    for text in "builds the two trees and runs every test" HH_JOBS HH_FUZZ_SECONDS; do
        grep -qF -- "$text" "$SCRATCH/said" || fail "scripts/test ${args[*]}: \"$text\" was not said"
    done
    [ ! -e "$SCRATCH/ran" ] || fail "scripts/test ${args[*]} ran $(cat "$SCRATCH/ran")"
done

# scripts/fuzz with one target and with two.
for t in a_fuzz b_fuzz; do
    printf '#!/bin/sh\necho "stat::number_of_executed_units: 10"\n' >"$CLONE/build-san/$t"
    chmod +x "$CLONE/build-san/$t"
done
printf 'a_fuzz\nb_fuzz\n' >"$CLONE/build-san/fuzzers.txt"
for case in "1 fuzz target,|a_fuzz" "2 fuzz targets,|a_fuzz b_fuzz"; do
    text="== ${case%%|*}"
    read -r -a targets <<<"${case#*|}"
    "$CLONE/scripts/fuzz" --time 1 "${targets[@]}" >"$SCRATCH/said" 2>&1 </dev/null ||
        fail "scripts/fuzz ${targets[*]} failed"
    grep -qF -- "$text" "$SCRATCH/said" || fail "scripts/fuzz ${targets[*]}: \"$text\" was not said"
done
[ "$failures" = 0 ]
