#!/bin/sh
# The README's recipe for DOSBox (`<!-- recipe: dosbox setup -->`,
# `dosbox.conf`, `dosbox run`), run as it stands, with the programs that
# the install recipe put into ~/.local of the HOME that tests/install left
# in <state>: a project in ~/dos/HELLO whose makefile begins with the lines
# that stop the script at the first failing program.  Built once with every
# step passing: the recipe succeeds, prints the log, and the script is
# gone; once more with a step that fails: the recipe fails at its last
# line, the log ends where the script stopped, and the script stays.
#
#   readme_recipe_test.sh <sources> <state>
set -eu
sources=$1
state=$2

command -v dosbox > /dev/null || {
  echo "dosbox is not installed (Debian: apt-get install dosbox)"
  exit 77
}
HOME=$state/home
export HOME
[ -x "$HOME/.local/bin/dosmake" ] || {
  echo "FAIL: the install recipe (tests/install) has installed no dosmake into $HOME/.local" >&2
  exit 1
}
PATH=$HOME/.local/bin:$PATH
work=$state/dosbox
rm -rf "$work" "$HOME/dos"
mkdir -p "$work" "$HOME/dos/HELLO"

. "$sources/tests/support/checks.sh"
. "$sources/tests/support/readme_recipes.sh"

instead_of_sudo() {
  echo "no way to check the README's line: $1"
  return 1
}

# Small DOS programs, machine code of a .COM file: each ends at once, with
# status 1 (fails) or 0 (passes): mov ax,4C01h (4C00h); int 21h.
fails='\270\001\114\315\041'
passes='\270\000\114\315\041'

hello=$HOME/dos/HELLO
printf '~INIT = command /c rem\r\n~AFTER = if errorlevel 1 goto stop\r\n' > "$hello/makefile"
printf 'hello.txt : step.txt\r\n\techo hello> hello.txt\r\n' >> "$hello/makefile"
printf 'step.txt : source.txt\r\n\tcheck\r\n\tcopy source.txt step.txt\r\n' >> "$hello/makefile"
printf 'the source\r\n' > "$hello/source.txt"

# Runs the recipe NAME in $HOME; its output goes to $work/NAME.log.
recipe() {
  (cd "$HOME" && run_recipe "$1" "$work/$1.log")
}

# Every step passes.
recipe "dosbox setup" || fail "the README's dosbox setup recipe: $(cat "$work/dosbox setup.log")"
[ -f "$hello/make\$\$\$\$.bat" ] || fail "dosmake wrote no script"
printf "$passes" > "$HOME/dos/TOOLS/CHECK.COM"
readme_block_to dosbox.conf "$HOME/dosbox.conf"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy  # no screen or sound here, whatever the recipe says
recipe "dosbox run" || fail "the README's dosbox run recipe, with every step passing: $(cat "$work/dosbox run.log")"
expect_bytes "the project's HELLO.TXT" "$hello/HELLO.TXT" 'hello\r\n'
[ ! -e "$hello/make\$\$\$\$.bat" ] || fail "the script is still there"
grep -q '^C:\\HELLO>copy source.txt step.txt' "$hello/BUILD.LOG" || fail "BUILD.LOG: $(cat "$hello/BUILD.LOG")"
grep -q '^C:\\HELLO>echo hello> hello.txt' "$work/dosbox run.log" || fail "the recipe shows no log: $(cat "$work/dosbox run.log")"

# A step fails.
rm "$hello/HELLO.TXT" "$hello/STEP.TXT" "$hello/BUILD.LOG"
printf "$fails" > "$HOME/dos/TOOLS/CHECK.COM"
rm -f "$work"/*.log
recipe "dosbox setup" || fail "the README's dosbox setup recipe: $(cat "$work/dosbox setup.log")"
! recipe "dosbox run" || fail "the README's dosbox run recipe passes, with a step failing: $(cat "$work/dosbox run.log")"
tail -n 1 "$work/dosbox run.log" | grep -q "^\$ test ! -e" || fail "the recipe failed before its last line: $(cat "$work/dosbox run.log")"
[ -f "$hello/make\$\$\$\$.bat" ] || fail "the script is gone, with a step failing"
[ ! -e "$hello/HELLO.TXT" ] || fail "the script went on after the failing step"
tail -n 1 "$hello/BUILD.LOG" | tr -d '\r' > "$work/last_line"
expect_bytes "the last line of BUILD.LOG" "$work/last_line" 'GOTO: Label stop not found.\n'
echo "the README's DOSBox recipe builds, and tells a failed build"
