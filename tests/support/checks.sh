# What the shell tests share; sourced, with $work a scratch directory.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Checks that the file $2 holds exactly the bytes that printf makes of $3.
expect_bytes() {
  printf "$3" > "$work/expected"
  cmp -s "$work/expected" "$2" || {
    od -c "$2" | head -20 >&2
    fail "$1"
  }
}
