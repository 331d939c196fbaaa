#!/usr/bin/env bash
# Every global of the show's libraries is in src/globals.def, where the tests' reset finds it,
# and every global there is in the libraries.
# Usage: globals_listed.sh NM GLOBALS_DEF LIBRARY...
set -euo pipefail
nm=$1 table=$2
shift 2
listed=$(sed -nE 's/^[A-Z]+_(GLOBAL|TABLE)\([^,]+, *([A-Za-z0-9_]+),.*$/\2/p' "$table" | sort -u)
# A function-local static that cannot carry one test's state into the next: Shown()'s black
# picture is black at any level.
known='Shown(Picture*)::blank'
# Writable data: .bss and .data, not the read-only .data.rel.ro of constant tables. Left out: the
# compiler's own (guard variables, the personality routine's reference, the sanitizer's).
found=$("$nm" -C --format=sysv --defined-only "$@" |
  awk -F'|' '$7 ~ /^ *\.(bss|data)/ && $7 !~ /\.rel\.ro/ { sub(/ +$/, "", $1); print $1 }' |
  grep -v -e '^guard variable for ' -e '^DW\.ref\.' -e 'asan' | sort -u)
unlisted=$(comm -23 <(echo "$found") <(printf '%s\n' "$listed" "$known" | sort -u))
missing=$(comm -13 <(echo "$found") <(echo "$listed"))
[ -z "$unlisted" ] || { echo "FAIL: globals that $table does not list:" $unlisted >&2; exit 1; }
[ -z "$missing" ] || { echo "FAIL: globals that $table lists but the libraries lack:" $missing >&2; exit 1; }
echo "$(echo "$listed" | wc -l) globals, each listed"
