#!/usr/bin/env bash
# Times kelpa on a text file of about 200 MB and a delta script of a few
# thousand commands, beside `cat` copying the same file, and prints both
# throughputs.  Not part of the test suite.
#
#   kelpa/bench/run.sh [build-dir] [work-dir]
#
# The work directory (a fresh temporary one by default) receives about
# 600 MB of files and is removed at the end unless it was given.
set -euo pipefail

build=${1:-"$(dirname "$0")/../../build"}
kelpa="$build/bin/kelpa"
[ -x "$kelpa" ] || { echo "no kelpa binary at $kelpa (build first)" >&2; exit 1; }
if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

lines=2500000
every=1000   # one command every this many old lines, insert and delete in turn

echo "making $lines lines and a script of $((lines / every - 1)) commands in $work"
awk -v n="$lines" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "line %d of the old file: the quick brown fox jumps over the lazy dog %d\r\n", i, i * 7
}' > "$work/old.txt"
awk -v n="$lines" -v every="$every" 'BEGIN {
  for (i = every; i < n; i += every) {
    if ((i / every) % 2) {
      printf ".I %d 2\r\ninserted after line %d\r\nand one more\r\n", i, i
    } else {
      printf ".D %d 3\r\n", i
    }
  }
}' > "$work/delta.scr"

bytes=$(stat -c %s "$work/old.txt")
cat "$work/old.txt" > /dev/null   # both runs read from the page cache

# Best of five runs of a command, in seconds.  The command's last argument
# is where it writes: a file there is removed before each run, outside the
# time, so that every run of either program makes its file afresh (removing
# a file of 200 MB takes about as long as writing it).
best_of_five() {
  local best="" out=${!#}
  for _ in 1 2 3 4 5; do
    local start end took
    [ "$out" = /dev/null ] || rm -f "$out"
    sync   # no earlier output still going to the disk
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  echo "$best"
}

# Each copies the old file to `$1`.
copy() { cat "$work/old.txt" > "$1"; }
apply() { "$kelpa" "$work/old.txt" "$1" "$work/delta.scr"; }

"$kelpa" "$work/old.txt" "$work/new.txt" "$work/delta.scr"
mb=$(echo "$bytes / 1000000" | bc -l)
printf 'file: %.1f MB, %d commands; best of five runs\n' "$mb" $((lines / every - 1))
for target in file /dev/null; do
  out=$target
  [ "$target" = file ] && out="$work/out.txt"
  for program in copy apply; do
    took=$(best_of_five $program "$out")
    name=cat
    [ $program = apply ] && name=kelpa
    printf '%-5s to %-9s %6.3f s  %7.1f MB/s\n' $name "$target" "$took" "$(echo "$mb / $took" | bc -l)"
  done
done
