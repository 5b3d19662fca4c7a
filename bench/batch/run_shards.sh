#!/usr/bin/env bash
# Shards against one process: job "wm" over a corpus set (default jpg12), first one
# `quillmark stamp --jobs 2`, then 3 shards of the same run through GNU parallel (one worker
# each, all three at once), on the program folder that bench_batch prepares. Checks that
# both wrote the same names and bytes, and prints images per second side by side.
# Usage: C=/path/to/qm-corpus BUILD=build bash bench/batch/run_shards.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
C=${C:?set C to the corpus folder}
BUILD=${BUILD:-build}
SET=${SET:-jpg12}
SHARDS=${SHARDS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
QM=$(realpath "$BUILD/quillmark")
"$BUILD/bench/bench_batch" "$WORK/home" "$C/logo.png"
export QUILLMARK_HOME=$WORK/home
n=$(ls "$C/$SET" | wc -l)
rate() { echo "$n / ($2 - $1)" | bc -l; }

sync
t0=$EPOCHREALTIME
"$QM" stamp --seed 0 --jobs 2 -o "$WORK/one" "$C/$SET" > /dev/null 2> "$WORK/log" || { cat "$WORK/log" >&2; exit 1; }
t1=$EPOCHREALTIME
sync
t2=$EPOCHREALTIME
parallel --will-cite -j"$SHARDS" --halt now,fail=1 "$QM" stamp --shard {}/"$SHARDS" --jobs 1 --json \
  -o "$WORK/shards" "$C/$SET" ::: $(seq 0 $((SHARDS - 1))) > "$WORK/shards.jsonl"
t3=$EPOCHREALTIME

(cd "$WORK/one" && find . -type f | sort | xargs md5sum) > "$WORK/a"
(cd "$WORK/shards" && find . -type f | sort | xargs md5sum) > "$WORK/b"
cmp -s "$WORK/a" "$WORK/b" || { echo "shards differ from the one run" >&2; diff "$WORK/a" "$WORK/b" >&2; exit 1; }
printf 'set\timages\tone_stamp_jobs2_img_s\t%d_shards_parallel_img_s\n' "$SHARDS"
printf '%s\t%d\t%.1f\t%.1f\n' "$SET" "$n" "$(rate "$t0" "$t1")" "$(rate "$t2" "$t3")"
