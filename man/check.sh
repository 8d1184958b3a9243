#!/bin/sh
# Checks the manual pages: groff must format each one without a single
# warning.  Exits 1 when any page warns or fails to format.
cd "$(dirname "$0")" || exit 1
status=0
for page in *.[1-9]; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    printf '%s:\n%s\n' "$page" "$warnings" >&2
    status=1
  fi
done
exit $status
