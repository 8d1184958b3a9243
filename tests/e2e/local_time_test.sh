#!/bin/sh
# The time stamps that dosmake -d prints are the local time of each file's
# own day, with the rules of summer time of its year: for files of 1986,
# 2006 and 2029, in New York and in Berlin, they are what Linux's localtime
# (through date) says.  Run with the dosmake of either system, the Windows
# one under the emulator given (Wine, which takes its zone from TZ, as
# Linux does): both builds must print the same stamps.
#
#   local_time_test.sh <dosmake> [<emulator> [<emulator argument>...]]
set -eu
dosmake=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/checks.sh"
cd "$work"

# Moments in UTC.  Mid-winter and mid-summer of each year; the days of 2006
# on which the rules of that year and today's differ in New York (20 March,
# 31 October); and two seconds either side of every change of the clocks in
# 2006 and 2029 in both zones.  (Windows knows a zone's rules only from the
# first year of its records, and applies the earliest it has to the years
# before: in 1986, New York's summer time began three weeks later, and
# Berlin's ended a month earlier, than Windows says; no moment of those
# weeks is here.)
moments='
1986-01-15T12:00:00Z 1986-07-15T12:00:00Z
2006-01-15T12:00:00Z 2006-03-20T12:00:00Z 2006-07-15T12:00:00Z 2006-10-31T12:00:00Z
2006-04-02T06:59:58Z 2006-04-02T07:00:00Z 2006-10-29T05:59:58Z 2006-10-29T06:00:00Z
2006-03-26T00:59:58Z 2006-03-26T01:00:00Z 2006-10-29T00:59:58Z 2006-10-29T01:00:00Z
2029-01-15T12:00:00Z 2029-07-15T12:00:00Z
2029-03-11T06:59:58Z 2029-03-11T07:00:00Z 2029-11-04T05:59:58Z 2029-11-04T06:00:00Z
2029-03-25T00:59:58Z 2029-03-25T01:00:00Z 2029-10-28T00:59:58Z 2029-10-28T01:00:00Z
'

# A file for every moment, all dependencies of one target.
n=0
printf 't :' > makefile
for moment in $moments; do
  n=$((n + 1))
  : > "f$n.c"
  touch -d "$moment" "f$n.c"
  printf ' f%d.c' "$n" >> makefile
done
printf '\r\n' >> makefile

# The words of the local time that date gives for file $1 in zone $2.
words() {
  set -- $(TZ=$2 date -r "$1" '+%Y %-m %-d %-H %-M %-S')
  echo "($((($1 - 1980) << 9 | $2 << 5 | $3)), $(($4 << 11 | $5 << 5 | $6 / 2)))"
}

for zone in America/New_York Europe/Berlin; do
  TZ=$zone "$@" "$dosmake" -d -n > out 2> err || fail "dosmake in $zone: status $?"
  for i in $(seq "$n"); do
    expected="F$i.C $(words "f$i.c" "$zone")"
    got=$(tr -d '\r' < out | grep "^F$i\.C (" || true)
    [ "$got" = "$expected" ] ||
      fail "in $zone, f$i.c of $(TZ=$zone date -r "f$i.c" '+%F %T %Z'): dosmake says '$got', Linux '$expected'"
  done
done
echo "the stamps of $n moments in two zones are those of Linux's local time"
