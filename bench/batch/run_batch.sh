#!/usr/bin/env bash
# End-to-end batch figures through `quillmark stamp` on the corpus that
# ../shared/bench/make_corpus.sh builds, job "wm" (and "rs": the same within 800x600).
# Usage: C=/path/to/qm-corpus BUILD=build bash bench/batch/run_batch.sh
# Prints one line per case: set, job, workers, images, wall seconds, images/s, peak RSS MB.
# Two sets are made from jpg12 on first use, beside it in the corpus folder:
#   jpg12o6  the same photos with EXIF Orientation 6 (stored sideways, as phones write
#            them; needs exiftool), to compare with jpg12: SETS="jpg12 jpg12o6"
#   heic12   the first HEIC_N (10) photos as HEIC q90 through heif-enc (libheif-examples)
set -euo pipefail
cd "$(dirname "$0")/../.."
C=${C:?set C to the corpus folder}
BUILD=${BUILD:-build}
SETS=${SETS:-"jpg12 jpg2"}
JOBS_LIST=${JOBS_LIST:-"1 2"}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
QM=$BUILD/quillmark
"$BUILD/bench/bench_batch" "$WORK/home" "$C/logo.png"
export QUILLMARK_HOME=$WORK/home
# TEXT='...' replaces the text of the template's mark (e.g. with 【拍摄时间】 for the tokens row).
if [ -n "${TEXT:-}" ]; then
  python3 - "$WORK/home/DB4.MDB" "$TEXT" << 'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE font SET FText = ?", (sys.argv[2],))
db.commit()
PY
fi
set_ratio() { # on|off
  local ini=$WORK/home/settings/settings_wm.ini
  if [ "$1" = on ]; then
    sed -i -e 's/^UDRatio=.*/UDRatio=1/' -e 's/^RatioWidth=.*/RatioWidth=800/' \
        -e 's/^RatioHeight=.*/RatioHeight=600/' -e 's/^RatioMode=.*/RatioMode=1/' "$ini"
  else
    sed -i -e 's/^UDRatio=.*/UDRatio=0/' "$ini"
  fi
}
make_set() { # derived sets, made once
  case $1 in
  jpg12o6)
    [ -d "$C/jpg12o6" ] && return
    mkdir -p "$C/jpg12o6.tmp" && cp "$C"/jpg12/*.jpg "$C/jpg12o6.tmp/"
    exiftool -q -q -overwrite_original -n -Orientation=6 "$C/jpg12o6.tmp"
    mv "$C/jpg12o6.tmp" "$C/jpg12o6" ;;
  heic12)
    [ -d "$C/heic12" ] && return
    mkdir -p "$C/heic12.tmp"
    for f in $(ls "$C"/jpg12/*.jpg | head -n "${HEIC_N:-10}"); do
      heif-enc -q 90 -o "$C/heic12.tmp/$(basename "$f" .jpg).heic" "$f" > /dev/null
    done
    mv "$C/heic12.tmp" "$C/heic12" ;;
  esac
}
printf 'set\tjob\tworkers\timages\twall_s\timg_per_s\tpeak_rss_MB\n'
for set in $SETS; do
  make_set "$set"
  n=$(ls "$C/$set" | wc -l)
  for job in ${JOBNAMES:-wm rs}; do
    [ "$job" = rs ] && [ "$set" != jpg12 ] && continue
    [ "$job" = rs ] && set_ratio on || set_ratio off
    for j in $JOBS_LIST; do
      out=$WORK/out_${set}_${job}_$j
      rm -rf "$out"; sync
      t0=$EPOCHREALTIME
      /usr/bin/time -f %M -o "$WORK/rss" "$QM" stamp --jobs "$j" -o "$out" "$C/$set" > /dev/null 2> "$WORK/log" ||
        { cat "$WORK/log" >&2; exit 1; }
      t1=$EPOCHREALTIME
      wall=$(echo "$t1 - $t0" | bc -l)
      printf '%s\t%s\t%d\t%d\t%.2f\t%.1f\t%.0f\n' "$set" "$job" "$j" "$n" "$wall" \
        "$(echo "$n / $wall" | bc -l)" "$(echo "$(cat "$WORK/rss") / 1024" | bc -l)"
    done
  done
done
