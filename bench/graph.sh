#!/usr/bin/env bash
# Times dosmake --graph beside a dry run on a large generated project, and
# the drawing of that graph by Graphviz's dot, and prints a Markdown table.
# Not part of the test suite.
#
#   bench/graph.sh [options] N
#       the layered project of bench/make_vs_gnu.sh, of N objects
#
# Options:
#   --runs R          timed rounds (default 5)
#   --dosmake P       dosmake (default build/bin/dosmake)
set -euo pipefail
source "$(dirname "$0")/common.sh"

dosmake_options "$@"
set -- "${args[@]}"
[ "$runs" = 10 ] && runs=5
[ $# = 1 ] && [[ $1 =~ ^[1-9][0-9]*$ ]] || usage
command -v dot > /dev/null || { echo "no dot (Debian: graphviz)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/project"
python3 "$here/gen_project.py" layered "$1" "$dir/project" "$dir/expected" > /dev/null
cd "$dir/project"
"$dosmake" --graph > graph.dot
echo "The layered project of $1 objects: $(grep -c '^  n[0-9]* \[' graph.dot) nodes, $(grep -c -- '->' graph.dot) edges; $runs rounds."
echo
python3 -S "$here/timing.py" "$runs" "dosmake -n" -- "dosmake -n" "$dosmake" -n -- "dosmake --graph" "$dosmake" --graph \
  -- "dot -Tsvg of it" dot -Tsvg graph.dot
