#!/usr/bin/env bash
# Times dosmake on a makefile with a dependency cycle and long dependency
# lists, the kind of input a slip of the pen (or a fuzzer) makes, and prints
# the figures as a Markdown table.  Not part of the test suite.
#
#   bench/cycle_walk.sh [options] N
#
# The makefile: a target depending on N files and, halfway along its list,
# on itself; every file is there.  The walk goes round the cycle as deep as
# its budget lets it (5,000 levels) before it names the cycle, and then back.
#
# Options:
#   --runs R          timed rounds (default 10)
#   --dosmake P       dosmake (default build/bin/dosmake)
#   --compare NAME=P  another dosmake to time beside it (for instance one
#                     built from an older commit); may be given again
set -euo pipefail
source "$(dirname "$0")/common.sh"

dosmake_options "$@"
set -- "${args[@]}"
[ $# = 1 ] && [[ $1 =~ ^[1-9][0-9]*$ ]] || usage
n=$1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# (Fifty names to a line: a line holds a few hundred characters at most.)
{
  for ((i = 0; i < n; i++)); do
    [ $((i % 50)) = 0 ] && printf 'all :'
    [ $i = $((n / 2)) ] && printf ' all'
    printf ' f%d.c' $i
    [ $((i % 50)) = 49 ] || [ $i = $((n - 1)) ] && printf '\n'
  done
  printf '\techo all\n'
} > makefile
for ((i = 0; i < n; i += 1000)); do
  touch $(seq -f 'f%.0f.c' $i $((i + 999 < n - 1 ? i + 999 : n - 1)))
done

# Every dosmake must say the same.
"$dosmake" -n > expected.out 2> expected.err || true
grep -q 'recursive dependency: "ALL"' expected.err || { echo "the cycle was not named" >&2; exit 1; }
timed=(-- dosmake "$dosmake" -n)
add_others
echo "A target depending on $n files and on itself; $runs rounds."
echo
# (The programs' messages naming the cycle are left out of the timer's.)
python3 -S "$here/timing.py" "$runs" dosmake "${timed[@]}" 2> >(grep -v "^MAKEFILE error, recursive dependency: " >&2)
