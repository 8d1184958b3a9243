#!/bin/sh
# Names longer than Windows' old limit of 260 characters (MAX_PATH) are
# found and made like any other: a dependency there gets its time stamp,
# dosmake writes its script there, and kelpa reads its old file and puts
# its new file there, over an existing one too.  Run with the programs of
# either system, the Windows ones under the emulator given (Wine): the
# expectations are the same.
#
#   long_names_test.sh <dosmake> <kelpa> [<emulator> [<emulator argument>...]]
set -eu
dosmake=$1
kelpa=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
cd "$work"

a=$(printf '%0130d' 0 | tr 0 a)
b=$(printf '%0130d' 0 | tr 0 b)
A=$(echo "$a" | tr a A)
B=$(echo "$b" | tr b B)
mkdir -p "$a/$b"
printf 't : %s\\%s\\f.c\r\n\tcc f.c\r\n' "$a" "$b" > makefile
: > t
touch -d '2020-01-01 12:00' t
: > "$a/$b/f.c"
touch -d '2020-01-01 12:01' "$a/$b/f.c"

"$@" "$dosmake" -n > out 2> err || fail "dosmake -n: status $?"
expect_bytes "dosmake -n: the command of a dependency of a long name that is newer" out 'cc f.c\r\ndelbat make$$$$.bat\r\n'
expect_bytes "dosmake -n: no message" err ''

"$@" "$dosmake" "-o$a\\$b\\s.bat" > out 2> err || fail "dosmake -o: status $?"
expect_bytes "dosmake -o: no output" out ''
expect_bytes "dosmake -o: no message" err ''
expect_bytes "the script under a long name" "$a/$b/s.bat" "cc f.c\r\ndelbat $a\\\\$b\\\\s.bat\r\n"

printf 'one\r\ntwo\r\n' > "$a/$b/old.txt"
printf '.I 2 1\r\nthree\r\n' > d.dif
for run in first again; do
  "$@" "$kelpa" "$a\\$b\\old.txt" "$a\\$b\\new.txt" d.dif > out 2> err || fail "kelpa, $run: status $?"
  expect_bytes "kelpa, $run: its summary" out "2 old lines, 3 new lines.  $A\\\\$B\\\\NEW.TXT created.\r\n"
  expect_bytes "kelpa, $run: the new file" "$a/$b/new.txt" 'one\r\ntwo\r\nthree\r\n'
done
[ "$(ls -A "$a/$b" | tr '\n' ' ')" = "f.c new.txt old.txt s.bat " ] ||
  fail "what is left in the long directory: $(ls -A "$a/$b" | tr '\n' ' ')"
echo "names of $(printf '%s' "$work/$a/$b/new.txt" | wc -c) characters are found and made"
