# Sourced by the benchmark scripts: `here` (this directory), `root` (the
# repository) and `usage`, which prints the calling script's usage lines
# (its header comment from "#   bench" on) and exits with 2.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

usage() {
  echo "usage:" >&2
  sed -n '/^#   bench/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}
