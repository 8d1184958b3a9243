# Sourced by the benchmark scripts: `here` (this directory), `root` (the
# repository) and `usage`, which prints the calling script's usage lines
# (its header comment from "#   bench" on) and exits with 2.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

usage() {
  echo "usage:" >&2
  sed -n '/^#   bench/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

# Takes the options of the benchmarks that time dosmake from the front of
# the arguments: --runs R into `runs` (default 10), --dosmake P into
# `dosmake` (default build/bin/dosmake), each --compare NAME=P into
# `others`.  The other arguments are left in `args`.
dosmake_options() {
  runs=10
  dosmake=$root/build/bin/dosmake
  others=()
  while [ $# -gt 0 ]; do
    case $1 in
      --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
      --dosmake) [ $# -ge 2 ] || usage; dosmake=$2; shift 2 ;;
      --compare) [ $# -ge 2 ] || usage; others+=("$2"); shift 2 ;;
      *) break ;;
    esac
  done
  args=("$@")
  [ -x "$dosmake" ] || { echo "no dosmake at $dosmake (build it first)" >&2; exit 1; }
}

# Adds every dosmake of `others` to the command lines in `timed`, once it
# has said with -n exactly what expected.out and expected.err hold.
add_others() {
  local other name path
  for other in "${others[@]}"; do
    name=${other%%=*} path=${other#*=}
    "$path" -n > other.out 2> other.err || true
    cmp -s expected.out other.out && cmp -s expected.err other.err || { echo "$name says otherwise" >&2; exit 1; }
    timed+=(-- "$name" "$path" -n)
  done
}
