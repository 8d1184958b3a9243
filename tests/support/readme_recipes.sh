# The README's recipes, as the shell tests run them; sourced, with $sources
# the top of the sources.
#
# A recipe is a code block of README.md (indented or fenced) marked by an
# HTML comment `<!-- recipe: NAME -->` before it, which a rendered README
# does not show.  The tests run its lines as they stand, in a fresh copy of
# the sources, with a HOME of their own.

# The lines of the block marked NAME, without their indentation (nothing
# when no block is so marked).
readme_block() {
  awk -v mark="<!-- recipe: $1 -->" '
    state == 0 { if (index($0, mark)) state = 1; next }
    state == 1 {
      if ($0 ~ /^[ \t]*$/) next
      match($0, /^ */); indent = RLENGTH
      if (substr($0, indent + 1, 3) == "```") { fenced = 1; state = 2; next }
      state = 2
    }
    state == 2 {
      if (fenced) {
        if (substr($0, indent + 1, 3) == "```") exit
        print substr($0, indent + 1); next
      }
      if ($0 ~ /^[ \t]*$/) { blanks = blanks "\n"; next }
      match($0, /^ */); if (RLENGTH < indent) exit
      printf "%s", blanks; blanks = ""
      print substr($0, indent + 1)
    }
  ' "$sources/README.md"
}

# Writes the block marked NAME to the file $2; fails when there is none.
readme_block_to() {
  readme_block "$1" > "$2"
  [ -s "$2" ] || fail "README.md marks no block <!-- recipe: $1 -->"
}

# Copies the sources to $1 as a fresh clone has them: the files git tracks
# (as they stand, changes and all) and those it does not ignore; without
# git, everything but the build directories.
fresh_copy() {
  mkdir -p "$1"
  if git -C "$sources" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    (cd "$sources" && git ls-files -z --cached --others --exclude-standard |
      tar --null -T - --ignore-failed-read -cf - 2> /dev/null) | tar -xf - -C "$1"
  else
    (cd "$sources" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$1"
  fi
}

# Runs the recipe NAME, a line at a time (a line that ends in `\` goes on
# in the next), each in a shell of its own, in the current directory; what
# they print goes to the file $2, after each line as `$ line`.  A line that
# wants root (`sudo ...`) is not run: it is handed to the caller's
# `instead_of_sudo LINE`, which may check what it names.  Stops at the
# first line that fails, and fails.
run_recipe() {
  readme_block_to "$1" "$2.sh"
  pending=
  while IFS= read -r line; do
    case $line in
      *\\)
        pending="$pending${line%\\}"
        continue
        ;;
    esac
    line="$pending$line"
    pending=
    echo "\$ $line" >> "$2"
    case $line in
      sudo*) instead_of_sudo "$line" >> "$2" 2>&1 || return 1 ;;
      *) sh -ec "$line" >> "$2" 2>&1 || return 1 ;;
    esac
  done < "$2.sh"
}
