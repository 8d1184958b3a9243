#!/usr/bin/env bash
# Times dosmake on the shapes of makefile whose cost once grew faster than
# their size, each at N and at 4N, and prints a Markdown table for each
# shape (the row "4N" gives t(4N) / t(N) in its ratio column).  Not part of
# the test suite.
#
#   bench/shapes.sh [options] [SHAPE...]
#       ring    a ring of N targets (N = 1,000), three in ten with one more
#               link back into the ring: a cycle with many ways round; GNU
#               make -n on the same graph beside it
#       chain   a chain of N targets (N = 5,000) without a cycle, its leaf new
#       lists   N lookups through one file list (N = 2,000): fK.c[@proj.lst],
#               each fK.c a library of its own
#       library N versions of one library (N = 2,000): foo.c[1] ... foo.c[N]
#   (all four when none is named)
#
# Options:
#   --runs R          timed rounds (default 5)
#   --dosmake P       dosmake (default build/bin/dosmake)
set -euo pipefail
source "$(dirname "$0")/common.sh"

dosmake_options "$@"
set -- "${args[@]}"
[ "$runs" = 10 ] && runs=5
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(ring chain lists library)
for shape in "${shapes[@]}"; do
  case $shape in ring | chain | lists | library) ;; *) usage ;; esac
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Makes the files of `shape` with `n` in the directory `d`: a makefile for
# dosmake and, for the ring and the chain, Makefile.gnu for GNU make.
make_shape() {
  local shape=$1 n=$2 d=$3
  mkdir -p "$d"
  python3 - "$shape" "$n" "$d" <<'PY'
import os, random, sys
shape, n, d = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.chdir(d)
rng = random.Random(n)
def write(name, text, mode="w"):
    with open(name, mode, newline="") as f:
        f.write(text)
if shape == "ring":
    mine, gnu = [], []
    for i in range(n):
        deps = ["t%d" % ((i + 1) % n), "s%d.c" % i]
        if rng.random() < 0.3:
            deps.insert(0, "t%d" % rng.randrange(n))
        mine.append("t%d : %s\n\techo t%d\n" % (i, " ".join(deps), i))
        gnu.append("t%d: %s\n\t@echo t%d\n" % (i, " ".join(deps), i))
        write("s%d.c" % i, "")
    write("makefile", "".join(mine))
    write("Makefile.gnu", "".join(gnu))
elif shape == "chain":
    mine = ["t%d : t%d\n\techo t%d\n" % (i, i + 1, i) for i in range(n)]
    gnu = ["t%d: t%d\n\t@echo t%d\n" % (i, i + 1, i) for i in range(n)]
    write("makefile", "".join(mine) + "t%d :\n\techo leaf\n" % n)
    write("Makefile.gnu", "".join(gnu) + "t%d:\n\t@echo leaf\n" % n)
elif shape == "lists":
    write("proj.lst", "".join("F%d.C 1\r\n" % k for k in range(n)))
    for k in range(n):
        write("f%d.c" % k, ".V,f%d.c,1 KOVA 22-Jan-89,17:11:16 first\r\n" % k)
    deps = ["f%d.c[@proj.lst]" % k for k in range(n)]
    write("makefile", "all : %s\n\techo all\n" % "\nall ".join(deps))
elif shape == "library":
    records = [".V,foo.c,1 KOVA 22-Jan-89,17:11:16 first\r\n"]
    for v in range(2, n + 1):
        records.append("xV,,%d KOVA %d-Feb-89,12:%02d:00\r\nxI 1\r\nline %d\r\n" % (v, 1 + v % 28, v % 60, v))
    write("foo.c", "".join(records))
    deps = ["foo.c[%d]" % v for v in range(1, n + 1)]
    write("makefile", "all : %s\n\techo all\n" % "\nall ".join(deps))
PY
}

for shape in "${shapes[@]}"; do
  case $shape in
    ring) n=1000 what="A ring of N targets, three in ten with a shortcut back into it" ;;
    chain) n=5000 what="A chain of N targets without a cycle, its leaf new" ;;
    lists) n=2000 what="N lookups through one file list" ;;
    library) n=2000 what="N versions of one library" ;;
  esac
  make_shape "$shape" "$n" "$dir/$shape-N"
  make_shape "$shape" $((4 * n)) "$dir/$shape-4N"
  timed=(-- N env -C "$dir/$shape-N" "$dosmake" -n -- 4N env -C "$dir/$shape-4N" "$dosmake" -n)
  if [ -f "$dir/$shape-N/Makefile.gnu" ] && command -v make > /dev/null; then
    timed+=(-- "GNU make N" env -C "$dir/$shape-N" make -r -R -n -f Makefile.gnu)
    timed+=(-- "GNU make 4N" env -C "$dir/$shape-4N" make -r -R -n -f Makefile.gnu)
  fi
  echo "$what; N = $n; $runs rounds."
  echo
  # (The messages that name a cycle are left out of the timer's.)
  python3 -S "$here/timing.py" "$runs" N "${timed[@]}" 2> >(grep -v -e "recursive dependency: " -e "Circular " >&2)
  echo
done
