#!/usr/bin/env bash
# Fuzzes the record loader for a bounded time (default 30 s) in a scratch
# directory, starting from the seed corpus beside this script.
# Usage: run.sh path/to/fuzz_record_loader [seconds]
# Exits non-zero when the fuzzer finds a crash or a broken invariant; the
# input that did it is kept as record-loader-crash-* in the directory the
# script was started from.
set -euo pipefail

fuzzer=$(realpath "$1")
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
start=$(pwd)

# Most inputs are too short and make the loader save the file, with fsync:
# on a RAM file system that costs little, so the fuzzer gets through far
# more inputs in its time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$here"/corpus/* "$work/corpus/"

cd "$work"
# The fuzzer's own scratch directory goes inside the work directory, so
# that it is removed even after a crash.
TMPDIR="$work" "$fuzzer" \
  -max_total_time="$seconds" \
  -max_len=512 \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -print_final_stats=1 \
  -dict="$here/record.dict" \
  -artifact_prefix="$start/record-loader-" \
  "$work/corpus"
