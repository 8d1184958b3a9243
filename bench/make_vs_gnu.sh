#!/usr/bin/env bash
# Times a dry run of dosmake against GNU make (and ninja, when installed) on a
# large generated project and prints the figures as a Markdown table.  Not part
# of the test suite.
#
#   bench/make_vs_gnu.sh [options] N             layered project of N objects
#   bench/make_vs_gnu.sh [options] --diamond L   diamond of L levels
#
# The layered project: N sources and N objects, 64 headers (8 per object), one
# library per 100 objects and a program linking all libraries, every file in
# one directory; every tenth source is newer than its object.  The diamond:
# L levels of two targets, each depending on both targets of the level below.
# bench/gen_project.py writes the project and its three build files:
# `makefile` (dosmake), `gnu.mk` (GNU make) and `build.ninja`.
#
# The script first runs each program once and checks that all print the same
# set of commands and the expected number; then it runs them in turn, one round
# after another, and prints each one's median wall time and peak memory.
#
# Options:
#   --runs R       timed rounds (default 10)
#   --dosmake P    dosmake (default build/bin/dosmake, or build/bin/make if
#                  that does not exist)
#   --gnu-make P   GNU make (default /usr/bin/make)
#   --ninja P      ninja (default: ninja on PATH); `none` leaves it out
#   --dir D        write the project into D (new or empty) and keep it;
#                  by default it goes to a temporary directory, removed at the end
set -euo pipefail
source "$(dirname "$0")/common.sh"

runs=10
dosmake=
gnu_make=/usr/bin/make
ninja=$(command -v ninja || true)
dir=
kind=layered
size=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --dosmake) [ $# -ge 2 ] || usage; dosmake=$2; shift 2 ;;
    --gnu-make) [ $# -ge 2 ] || usage; gnu_make=$2; shift 2 ;;
    --ninja) [ $# -ge 2 ] || usage; ninja=$2; shift 2 ;;
    --dir) [ $# -ge 2 ] || usage; dir=$2; shift 2 ;;
    --diamond) [ $# -ge 2 ] || usage; kind=diamond; size=$2; shift 2 ;;
    -*) usage ;;
    *) [ -z "$size" ] || usage; size=$1; shift ;;
  esac
done
[[ $size =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || usage
[ $kind = diamond ] || [ $((size % 100)) = 0 ] || { echo "N must be a multiple of 100" >&2; exit 2; }

if [ -z "$dosmake" ]; then
  dosmake=$root/build/bin/dosmake
  [ -e "$dosmake" ] || dosmake=$root/build/bin/make
fi
dosmake=$(realpath "$dosmake")
[ -x "$dosmake" ] || { echo "no dosmake binary at $dosmake (build first)" >&2; exit 1; }
gnu_version=$("$gnu_make" --version 2>/dev/null | head -n 1 || true)
[[ $gnu_version == "GNU Make "* ]] || { echo "$gnu_make is not GNU make" >&2; exit 1; }
[ "$ninja" != none ] || ninja=
ninja_note=
[ -n "$ninja" ] || ninja_note="ninja: n/a (not installed or left out)"

scratch=$(mktemp -d)
if [ -n "$dir" ]; then
  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || { echo "$dir is not empty" >&2; rm -rf "$scratch"; exit 1; }
  project=$(realpath "$dir")
  trap 'rm -rf "$scratch"' EXIT
else
  project=$scratch/project
  mkdir "$project"
  trap 'echo "removing the project..." >&2; rm -rf "$scratch"' EXIT
fi
trap 'exit 130' INT TERM  # runs the clean-up above too

echo "writing the $kind project of size $size into $project..." >&2
start=$(date +%s.%N)
python3 "$here/gen_project.py" $kind "$size" "$project" "$scratch/expected"
printf 'written in %.1f s\n' "$(echo "$(date +%s.%N) - $start" | bc -l)" >&2
sync  # the new files' inodes are on the disk before the runs, not being written meanwhile
build_files=4  # makefile, gnu.mk, build.ninja, .ninja_log
files=$(($(find "$project" -maxdepth 1 -type f | wc -l) - build_files))

# Runs a program once for the checks: it must end well within the time limit,
# with status 0 and without a message.  At most a few kB of messages are kept;
# a program with more to say is stopped by the closed pipe.
check_run() {  # name, output file, command...
  local name=$1 out=$2 status
  shift 2
  set +e
  timeout 600 "$@" 2>&1 > "$out" | head -c 4000 > "$scratch/messages"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" != 0 ] || [ -s "$scratch/messages" ]; then
    echo "FAIL: $name ended with status $status (124: ran out of time); its messages began:" >&2
    head -n 5 "$scratch/messages" >&2
    exit 1
  fi
}

# The check run, which also warms up the page cache: every program prints the
# commands it would run, and the sorted sets must equal the expected one.
cd "$project"
check_run dosmake "$scratch/dosmake.out" "$dosmake" -n
check_run "GNU make" "$scratch/gnu.out" "$gnu_make" -r -R -n -f gnu.mk
[ -z "$ninja" ] || check_run ninja "$scratch/ninja.out" "$ninja" -n

# Every script line of dosmake ends in CR LF, and the last one removes the script.
if grep -qv $'\r$' "$scratch/dosmake.out" || ! tail -n 1 "$scratch/dosmake.out" | grep -q '^delbat '; then
  echo "dosmake's output is not a script ending in 'delbat': see $scratch/dosmake.out" >&2
  head -n 5 "$scratch/dosmake.out" >&2
  exit 1
fi
tr -d '\r' < "$scratch/dosmake.out" | sed '$d' | sort > "$scratch/dosmake.set"
sort "$scratch/gnu.out" > "$scratch/gnu.set"

# Fails with a diff excerpt when sets $1 and $2 (named $3 and $4) differ.
same_set() {
  if ! cmp -s "$1" "$2"; then
    echo "FAIL: $3 and $4 print different commands ($(wc -l < "$1") and $(wc -l < "$2") lines); excerpt:" >&2
    diff "$1" "$2" | head -n 20 >&2
    return 1
  fi
}
same_set "$scratch/dosmake.set" "$scratch/gnu.set" dosmake "GNU make" || exit 1
same_set "$scratch/gnu.set" "$scratch/expected" "GNU make" "the generator" || exit 1
if [ -n "$ninja" ]; then
  sed 's/^\[[0-9]*\/[0-9]*\] //' "$scratch/ninja.out" | sort > "$scratch/ninja.set"
  if ! same_set "$scratch/ninja.set" "$scratch/expected" ninja "the generator"; then
    ninja_note="ninja: n/a (its dry run does not list the same commands, see above)"
    ninja=
  fi
fi
commands=$(wc -l < "$scratch/expected")

echo
if [ $kind = layered ]; then
  echo "## dosmake and GNU make: dry run of a project of $size objects"
  echo
  echo "$size objects, each built from its source and 8 of 64 headers; $((size / 100)) libraries of 100 objects;"
  echo "one program linking them.  $files files in one directory, besides the build files."
  echo "Every tenth source is newer than its object: the dry run prints $commands commands"
  echo "($((size / 10)) objects, $((size / 100)) libraries, the program), the same set from every program."
else
  echo "## dosmake and GNU make: dry run of a diamond of $size levels"
  echo
  echo "$size levels of two targets, each depending on both targets of the level below: 2^$size ways"
  echo "lead from the top to the bottom.  The bottom changed, so all $commands targets are rebuilt;"
  echo "every program prints the same $commands commands."
fi
echo
echo "Commands: \`dosmake -n\`, \`make -r -R -n -f gnu.mk\` ($gnu_version)${ninja:+, \`ninja -n\` ($("$ninja" --version))}."
[ -z "$ninja" ] || echo "ninja starts from the .ninja_log a real build would have left (see bench/gen_project.py)."
echo "$(nproc) CPUs, load average $(cut -d ' ' -f 1-3 /proc/loadavg) before the runs; dosmake is $dosmake."
echo
timed=(-- dosmake "$dosmake" -n -- "GNU make" "$gnu_make" -r -R -n -f gnu.mk)
[ -z "$ninja" ] || timed+=(-- ninja "$ninja" -n)
python3 -S "$here/timing.py" "$runs" "GNU make" "${timed[@]}"
[ -z "$ninja_note" ] || echo "$ninja_note"
