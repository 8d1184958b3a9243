#!/bin/sh
# The README's recipe for the Windows programs (`<!-- recipe: windows -->`),
# run as it stands in a fresh copy of the sources, with a HOME of its own:
# cross-built from nothing and installed into ~/windows.  Checks that the
# programs there need no DLL but Windows' own, and runs them from there on
# a small project, the script with cmd, as a user would.
#
#   installed_test.sh <sources> <version> <objdump> <emulator> [<emulator argument>...]
set -eu
sources=$1
version=$2
objdump=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work/home
export HOME
mkdir "$HOME"

. "$sources/tests/support/checks.sh"
. "$sources/tests/support/readme_recipes.sh"

instead_of_sudo() {
  echo "no way to check the README's line: $1"
  return 1
}

fresh_copy "$work/src"
(cd "$work/src" && run_recipe windows "$work/windows.log") || {
  tail -n 40 "$work/windows.log" >&2
  fail "the README's windows recipe"
}
bin=$HOME/windows/bin
for program in dosmake.exe kelpa.exe delbat.bat; do
  [ -f "$bin/$program" ] || fail "$program is not installed"
done
[ ! -e "$bin/mkdelta" ] || fail "mkdelta, a Linux script, is installed for Windows"

# Only the DLLs that every Windows has.
for program in dosmake.exe kelpa.exe; do
  "$objdump" -p "$bin/$program" | sed -n 's/^.*DLL Name: //p' | tr -d '\r' > "$work/dlls"
  [ -s "$work/dlls" ] || fail "no imports read from $program"
  while read -r dll; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) fail "$program needs $dll" ;;
    esac
  done < "$work/dlls"
done

# The programs alone in a directory of their own, with the script's
# delbat.bat: nothing else beside them.
mkdir "$work/alone" "$work/project"
cp "$bin/dosmake.exe" "$bin/kelpa.exe" "$bin/delbat.bat" "$work/alone"
cd "$work/project"
printf 'out.txt : in.txt\r\n\tcopy in.txt out.txt\r\n' > makefile
printf 'text\r\n' > in.txt
[ "$("$@" "$work/alone/dosmake.exe" --version)" = "dosmake $version" ] || fail "dosmake.exe --version"
"$@" "$work/alone/dosmake.exe" -n > script.out
expect_bytes "dosmake.exe -n" script.out 'copy in.txt out.txt\r\ndelbat make$$$$.bat\r\n'
"$@" "$work/alone/dosmake.exe" -oBUILD.BAT > dosmake.out
expect_bytes "dosmake.exe's script" BUILD.BAT 'copy in.txt out.txt\r\ndelbat BUILD.BAT\r\n'
alone=$("$@" winepath -w "$work/alone" | tr -d '\r')
# WINEPATH puts the directory in front of cmd's PATH.
WINEPATH="$alone" "$@" cmd /c build.bat > cmd.out 2> cmd.err || {
  cat cmd.out cmd.err >&2
  fail "cmd ran the script with an error"
}
[ ! -s cmd.err ] || { cat cmd.err >&2; fail "cmd said something on its error output"; }
[ ! -e BUILD.BAT ] || fail "the script is still there"
expect_bytes "the script's copy" out.txt 'text\r\n'

printf 'one\r\ntwo\r\nthree\r\n' > old.txt
printf '.D 2 1\r\n.I 3 1\r\nfour\r\n' > delta.dif
"$@" "$work/alone/kelpa.exe" old.txt new.txt delta.dif > kelpa.out
expect_bytes "kelpa.exe" kelpa.out '3 old lines, 3 new lines.  NEW.TXT created.\r\n'
expect_bytes "kelpa.exe's new file" new.txt 'one\r\nthree\r\nfour\r\n'
echo "the installed programs run on their own"
