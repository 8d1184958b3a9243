#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a while over the
# committed corpus; fails on any crash, leak, hang or sanitizer report.
# .ci/run calls it when clang is there.
#
#   fuzz/smoke.sh [seconds per target (default 30)] [build dir (default build-fuzz)]
#
# The committed corpus is copied first, so the repository is never
# changed; new inputs found on the way are thrown away.  A failing input is
# kept in the artifacts directory the script names.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-fuzz}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: fuzz/smoke.sh [seconds] [build-dir]" >&2; exit 2; }

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DFUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
cmake --build "$build" --target fuzzers

# Every input is written to a file: on a memory file system when there is
# one, so that the runs do not wait for the disk.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$(cd "$build/bin" && pwd)
# The names in the inputs are looked up in the current directory: an empty one.
mkdir "$work/cwd"
artifacts=$(mktemp -d /tmp/dosmake-fuzz-artifacts-XXXXXX)
status=0
# Every target has a corpus directory of its name.
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  mkdir -p "$work/$target"
  cp -r "$corpus." "$work/$target/"
  log=$work/$target.log
  if (cd "$work/cwd" && "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work/$target") > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    printf '%-22s %10s runs  %6s runs/s  clean\n' "$target" "$runs" "$rate"
  else
    printf '%-22s FAILED\n' "$target"
    grep -E "ERROR|SUMMARY|Test unit written|artifact" "$log" | head -20
    status=1
  fi
done
if [ $status = 0 ]; then rmdir "$artifacts"; else echo "failing inputs are in $artifacts"; fi
exit $status
