#!/bin/sh
# The README's recipes to install and to package (`<!-- recipe: install -->`,
# `<!-- recipe: package -->`), run as they stand in a fresh copy of the
# sources, with a HOME of their own: the programs are built from nothing and
# installed into ~/.local, the Debian package is made, and the file that
# `sudo apt install` is given is unpacked with `dpkg -x` instead.  The
# programs installed in both places are run on a small project, their
# output checked byte for byte, and the manual pages, copyright and
# changelog beside them checked.  When lintian is there, the package must
# pass it without an error or a warning.
#
# The copy and its HOME stay in <state> for the DOSBox recipe
# (tests/dosbox), which runs the programs installed there.
#
#   install_test.sh <sources> <version> <state>
set -eu
sources=$1
version=$2
state=$3

rm -rf "$state"
mkdir -p "$state/work" "$state/home"
work=$state/work
HOME=$state/home
export HOME

. "$sources/tests/support/checks.sh"
. "$sources/tests/support/readme_recipes.sh"

# Checks that the gzipped file $1 was made with gzip -n (no name, no time
# in its header: the same bytes for every build) and holds what $2 holds.
check_gzipped() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 1f8b080000000000 ] || fail "$1 is not gzipped with -n"
  gzip -dc "$1" > "$work/unpacked" || fail "$1 does not unpack"
  cmp -s "$work/unpacked" "$2" || fail "$1 does not hold $2"
}

# Runs every program under the prefix $1 (its bin and man directories).
check_prefix() {
  where=$1
  bin=$where/bin
  for program in dosmake kelpa delbat runbat mkdelta; do
    [ -x "$bin/$program" ] || fail "$program is not installed under $where"
  done
  # The batch file for DOS, with the CR LF line ends that COMMAND.COM needs.
  head -n 1 "$where/share/dosmake/delbat.bat" > "$work/first_line" 2> /dev/null ||
    fail "delbat.bat for DOS is not installed under $where/share/dosmake"
  expect_bytes "the first line of delbat.bat under $where" "$work/first_line" '@echo off\r\n'
  # Stripped: no symbol table left.
  if command -v readelf > /dev/null; then
    for program in dosmake kelpa delbat runbat; do
      ! readelf -S "$bin/$program" | grep -q '\.symtab' || fail "$program under $where is not stripped"
    done
  fi
  for page in dosmake kelpa delbat runbat mkdelta; do
    [ ! -e "$where/share/man/man1/$page.1" ] || fail "the manual page $page.1 is installed without gzip under $where"
    check_gzipped "$where/share/man/man1/$page.1.gz" "$sources/man/$page.1"
  done
  doc=$where/share/doc/dosmake
  cmp -s "$doc/copyright" "$sources/packaging/copyright" || fail "no copyright under $where"
  check_gzipped "$doc/changelog.gz" "$sources/packaging/changelog"
  for program in dosmake delbat runbat mkdelta; do
    [ "$("$bin/$program" --version)" = "$program $version" ] || fail "$program --version"
  done

  project=$work/project
  rm -rf "$project"
  mkdir "$project"
  cd "$project"
  printf 'prog : main.c\r\n\tcc -o prog main.c\r\n' > makefile
  touch main.c
  "$bin/dosmake" -n > script.out
  expect_bytes "dosmake -n from $where" script.out 'cc -o prog main.c\r\ndelbat make$$$$.bat\r\n'

  printf 'one\r\ntwo\r\nthree\r\n' > old.txt
  printf '.D 2 1\r\n.I 3 1\r\nfour\r\n' > delta.dif
  "$bin/kelpa" old.txt new.txt delta.dif > kelpa.out
  expect_bytes "kelpa from $where" kelpa.out '3 old lines, 3 new lines.  NEW.TXT created.\r\n'
  expect_bytes "kelpa's new file from $where" new.txt 'one\r\nthree\r\nfour\r\n'

  printf 'one\r\nthree\r\nfour\r\n' > wanted.txt
  "$bin/mkdelta" old.txt wanted.txt > made.dif
  "$bin/kelpa" old.txt again.txt made.dif > /dev/null
  cmp -s wanted.txt again.txt || fail "mkdelta and kelpa from $where"

  "$bin/dosmake" -oBUILD.BAT > /dev/null
  [ -f BUILD.BAT ] || fail "dosmake wrote no script from $where"
  "$bin/delbat" build.bat
  [ ! -e BUILD.BAT ] || fail "delbat from $where left the script"

  printf 'copy.txt : old.txt\r\n\tcp old.txt copy.txt\r\n\techo copied\r\n' > makefile
  "$bin/dosmake" > /dev/null
  SHELL=/bin/sh "$bin/runbat" > runbat.out
  expect_bytes "runbat from $where" runbat.out 'copied\n'
  cmp -s old.txt copy.txt || fail "runbat from $where did not run the script"
  [ ! -e 'make$$$$.bat' ] || fail "runbat from $where left the script"
  cd "$state/src"
}

# In place of `sudo apt install FILE`: FILE must be the package that was
# made; it is unpacked into $state/root.
instead_of_sudo() {
  case $1 in
    'sudo apt install '*)
      package=${1#sudo apt install }
      [ -f "$package" ] || {
        echo "the README installs $package, which the recipe did not make"
        return 1
      }
      dpkg -x "$package" "$state/root"
      ;;
    *)
      echo "no way to check the README's line: $1"
      return 1
      ;;
  esac
}

# Runs the README's recipe NAME in the fresh copy; its output goes to
# $work/NAME.log, shown when it fails.
recipe() {
  run_recipe "$1" "$work/$1.log" || {
    tail -n 40 "$work/$1.log" >&2
    fail "the README's $1 recipe"
  }
}

fresh_copy "$state/src"
cd "$state/src"
recipe install
check_prefix "$HOME/.local"

command -v dpkg > /dev/null || {
  echo "dpkg is not here: the Debian package is not checked"
  exit 77
}
recipe package
[ -d "$state/root" ] || fail "the README's package recipe installs no package"
check_prefix "$state/root/usr"
if command -v lintian > /dev/null; then
  set -- "$state"/src/build/dosmake_"$version"_*.deb
  lintian --fail-on error,warning "$1" > "$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian finds fault with the package"
  }
else
  echo "lintian is not here: the package is not checked by it"
fi
echo "the README's recipes install and package programs that work"
