#!/bin/sh
# kelpa.exe rebuilds a file byte for byte from a delta script that mkdelta
# made on Linux, with GNU diff: the scripts travel between the systems.
#
#   linux_delta_test.sh <kelpa.exe> <mkdelta> <emulator> [<emulator argument>...]
set -eu
kelpa=$1
mkdelta=$2
shift 2

command -v diff > /dev/null && command -v perl > /dev/null || {
  echo "GNU diff or perl is not here: mkdelta cannot run"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Lines of every kind: changed, removed, added, empty, with tabs and bytes
# beyond ASCII, a last line with its CR LF, and one that looks like a command.
printf 'first\r\nsecond\r\n\r\nthird\twith a tab\r\n.I 1 1\r\nfourth \351t\351\r\nlast\r\n' > old.txt
printf 'first\r\n2nd\r\n\r\n.D 3 1\r\nthird\twith a tab\r\nnew \374ber line\r\nlast\r\nafter the last\r\n' > new.txt
cp old.txt old.copy
sh "$mkdelta" old.txt new.txt delta.dif
"$@" "$kelpa" old.txt out.txt delta.dif > kelpa.out
cmp old.copy old.txt
cmp new.txt out.txt || {
  od -c out.txt | head -20 >&2
  echo "FAIL: kelpa.exe did not rebuild new.txt" >&2
  exit 1
}
printf '7 old lines, 8 new lines.  OUT.TXT created.\r\n' > expected.out
cmp expected.out kelpa.out || {
  od -c kelpa.out >&2
  echo "FAIL: kelpa.exe's summary" >&2
  exit 1
}
echo "kelpa.exe rebuilt the file from mkdelta's script"
