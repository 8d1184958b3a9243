#!/bin/sh
# Runs a Windows program under Wine:  wine-run.sh PREFIX PROGRAM [ARGUMENT...]
# It is the emulator of the Windows cross build, through which ctest and the
# test discovery start the test programs.  Wine keeps its state in PREFIX (a
# directory under the build tree; $WINEPREFIX when set), made on first use,
# which takes some seconds; a lock keeps two first starts from making it at
# once.  Wine's server stays up for some seconds after the last program has
# ended, so that the next one starts quickly.
set -e
prefix=${WINEPREFIX:-$1}
shift
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;  # Wine takes only an absolute one
esac
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
WINEDEBUG=-all
# No offer to install the .NET and HTML engines into a new prefix.
WINEDLLOVERRIDES="mscoree=;mshtml="
WINEPREFIX=$prefix
export WINEDEBUG WINEDLLOVERRIDES WINEPREFIX
if [ ! -d "$prefix" ]; then
  # Made beside it and put in place when complete, so that a start cut
  # short leaves no half-made prefix.
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '
    [ -d "$0" ] && exit
    rm -rf "$0.new"
    WINEPREFIX=$0.new "$1" wineboot --init && WINEPREFIX=$0.new "$2" -w && mv "$0.new" "$0"' \
    "$prefix" "$wine" "$server" > "$prefix.log" 2>&1 && rm -f "$prefix.log" || {
    echo "wine-run.sh: Wine could not make its prefix $prefix (see $prefix.log)" >&2
    exit 1
  }
fi
# The first program of a server's session starts Wine's helpers (services.exe,
# winedevice.exe, explorer.exe), which live as long as the server and keep
# that program's standard error and every other descriptor it inherited.
# Under ctest that is the pipe of a test's output, which ctest reads to its
# end: that test would last as long as the server.  So when the server is not
# up, it is started here and its session begun by a program of its own that
# holds none of our descriptors, before the program asked for; the lock
# keeps another start from coming first meanwhile (held by flock alone: the
# server would hold it as long as it runs).
flock -o "$prefix.lock" sh -c '
  "$1" -p15 < /dev/null > /dev/null 2>&1 && status=0 || status=$?
  [ "$status" = 2 ] && exit 0  # up already, with its session begun
  [ "$status" = 0 ] || exit "$status"
  exec bash -c '\''for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
    exec "$0" cmd /c exit'\'' "$0"' "$wine" "$server" < /dev/null > /dev/null 2>&1 || {
  echo "wine-run.sh: Wine's server could not be started for $prefix" >&2
  exit 1
}
exec "$wine" "$@"
