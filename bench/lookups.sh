#!/usr/bin/env bash
# Times dosmake on names whose time stamps take more than a look in one
# directory, with the fetch ahead on (DOSMAKE_THREADS unset) and off (0),
# and prints the figures as a Markdown table.  Not part of the test suite.
#
#   bench/lookups.sh [options] archive MEMBERS LOOKUPS
#       one ARC archive of MEMBERS members; a target depends on LOOKUPS of
#       them (tools.arc\mK), each looked up in the archive
#   bench/lookups.sh [options] linked NAMES
#       NAMES files reached through a symbolic link to their directory (L/nK.c)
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
kind=${1:-}
case $kind in
  archive) [ $# = 3 ] && [[ $2 =~ ^[1-9][0-9]*$ && $3 =~ ^[1-9][0-9]*$ ]] && [ "$3" -le "$2" ] || usage ;;
  linked) [ $# = 2 ] && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage ;;
  *) usage ;;
esac

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# A target on the names of standard input, twenty to a line (lines are
# read in parts of 511 characters).
makefile() {
  awk 'NR % 20 == 1 { printf "%sall :", (NR > 1 ? "\n" : "") } { printf " %s", $0 } END { print ""; print "\techo all" }' > makefile
}
if [ "$kind" = archive ]; then
  members=$2 lookups=$3
  python3 - "$members" <<'PY'
import struct, sys
n = int(sys.argv[1])
with open("tools.arc", "wb") as out:
    for k in range(n):
        name = ("M%d" % k).encode().ljust(13, b"\0")
        date, time = (40 << 9) | (1 << 5) | 1, (12 << 11) | (k % 60 << 5)
        out.write(b"\x1a\x02" + name + struct.pack("<IHHHI", 4, date, time, 0, 4) + b"data")
    out.write(b"\x1a\x00")
PY
  awk -v n="$lookups" -v m="$members" 'BEGIN { for (k = 0; k < n; k++) printf "tools.arc\\m%d\n", int(k * m / n) }' | makefile
  what="A target on $lookups members of an archive of $members"
else
  names=$2
  mkdir real
  ln -s real L
  (cd real && awk -v n="$names" 'BEGIN { for (k = 0; k < n; k++) printf "n%d.c\n", k }' | xargs touch)
  awk -v n="$names" 'BEGIN { for (k = 0; k < n; k++) printf "L/n%d.c\n", k }' | makefile
  what="A target on $names files reached through a linked directory"
fi

# Every dosmake, fetching or not, must say the same.
DOSMAKE_THREADS=0 "$dosmake" -n > expected.out 2> expected.err
timed=(-- "no fetch" env DOSMAKE_THREADS=0 "$dosmake" -n -- fetch "$dosmake" -n)
"$dosmake" -n > other.out 2> other.err
cmp -s expected.out other.out && cmp -s expected.err other.err || { echo "the fetch changes what dosmake says" >&2; exit 1; }
add_others
echo "$what; $runs rounds."
echo
python3 -S "$here/timing.py" "$runs" "no fetch" "${timed[@]}"
