#!/usr/bin/env bash
# Safety trials for in-place runs: no photo may ever be lost, and a rerun must leave every
# photo exactly once, stamped once.
#   faults  every listed system call fails once, at its 1st, 2nd, ... call of an in-place run
#           with a rename rule (strace's fault injection); then a clean rerun
#   kills   an in-place run killed with SIGKILL at a random moment, twice; then a rerun
# Usage: BUILD=build TRIALS="faults kills" KILLS=100 bash bench/safety/run_trials.sh
# Needs: strace, python3. Prints one summary line per kind; each problem on its own line.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
TRIALS=${TRIALS:-"faults kills"}
KILLS=${KILLS:-100}
HERE=$PWD/bench/safety
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A copy of the program, so that a rebuild meanwhile cannot change what is tried.
cp "$BUILD/quillmark" "$WORK/quillmark"
Q=$WORK/quillmark
python3 "$HERE/make_photo.py" "$WORK/logo.png" 120 60 3
"$BUILD/bench/bench_batch" "$WORK/home" "$WORK/logo.png" > /dev/null
sed -i -e 's/^UDRename=.*/UDRename=0/' -e 's/^RRule=.*/RRule=P_####/' "$WORK/home/settings/settings_wm.ini"
mkdir -p "$WORK/orig"
for i in 1 2 3 4 5 6 7 8; do python3 "$HERE/make_photo.py" "$WORK/orig/IMG_000$i.png" 640 480 "$i"; done
export QUILLMARK_HOME=$WORK/home QT_QPA_PLATFORM=offscreen
P=$WORK/p
fresh() { rm -rf "$P"; cp -r "$WORK/orig" "$P"; }
check() { python3 "$HERE/check_photos.py" "$WORK/orig" "$P" "$@" || true; }

if [[ " $TRIALS " == *" faults "* ]]; then
  declare -A ERR=([write]=ENOSPC [fsync]=EIO [fdatasync]=EIO [rename]=EIO [renameat]=EIO [renameat2]=EIO
    [link]=EIO [linkat]=ENOSPC [unlink]=EIO [unlinkat]=EIO [openat]=EACCES [ftruncate]=EIO [close]=EIO
    [flock]=ENOLCK [read]=EIO [mkdir]=EACCES)
  runs=0 lost=0 bad=0
  for sc in "${!ERR[@]}"; do
    fresh
    n=$(strace -f -qq -c -e trace="$sc" "$Q" stamp --jobs 2 "$P" 2>&1 >/dev/null | awk -v s="$sc" '$NF==s {print $4}')
    n=${n:-0}
    step=1; ((n > 40)) && step=$((n / 40 + 1))
    for ((w = 1; w <= n; w += step)); do
      fresh
      timeout 60 strace -f -qq -o /dev/null -e trace="$sc" -e inject="$sc:error=${ERR[$sc]}:when=$w" \
        "$Q" stamp --jobs 2 "$P" > /dev/null 2>&1 || true
      runs=$((runs + 1))
      r=$(check); [[ $r == *LOST* ]] && { lost=$((lost + 1)); echo "$sc@$w: $r"; }
      "$Q" stamp --jobs 2 "$P" > /dev/null 2>&1 || true
      runs=$((runs + 1))
      r=$(check strict); [[ $r != OK ]] && { bad=$((bad + 1)); echo "$sc@$w rerun: $r"; }
    done
  done
  echo "fault runs: $runs, photos lost: $lost, reruns not exactly once: $bad"
fi

if [[ " $TRIALS " == *" kills "* ]]; then
  runs=0 lost=0 bad=0
  for t in $(seq 1 "$KILLS"); do
    fresh
    for k in 1 2; do
      "$Q" stamp --jobs 2 "$P" > /dev/null 2>&1 &
      pid=$!
      sleep "0.$(printf '%03d' $((RANDOM % 350)))"
      kill -9 "$pid" 2> /dev/null || true
      wait "$pid" 2> /dev/null || true
      runs=$((runs + 1))
      r=$(check); [[ $r == *LOST* ]] && { lost=$((lost + 1)); echo "trial $t kill $k: $r"; }
    done
    "$Q" stamp --jobs 2 "$P" > /dev/null 2>&1 || true
    runs=$((runs + 1))
    r=$(check strict); [[ $r != OK ]] && { bad=$((bad + 1)); echo "trial $t rerun: $r"; }
  done
  echo "kill trials: $KILLS, runs: $runs, photos lost: $lost, reruns not exactly once: $bad"
fi
