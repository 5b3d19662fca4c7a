#!/bin/bash
# One shard of a quillmark stamp run per array task; together the tasks write exactly what one
# `quillmark stamp --seed 0` run writes. Submit with as many tasks as shards:
#   sbatch --array=0-7 deploy/slurm/quillmark-shards.sbatch
# PHOTOS, OUT, TEMPLATE and SETTINGS must be on storage every node mounts at the same path.
#SBATCH --job-name=quillmark
#SBATCH --cpus-per-task=4
#SBATCH --mem=4G
#SBATCH --output=quillmark-%A_%a.jsonl
#SBATCH --error=quillmark-%A_%a.err
set -euo pipefail

PHOTOS=${PHOTOS:-/data/photos}
OUT=${OUT:-/data/out}
TEMPLATE=${TEMPLATE:-/data/t.json} # quillmark template export 模板1 -o /data/t.json
SETTINGS=${SETTINGS:-/data/s.ini}  # a copy of settings/settings_wm.ini
N=${N:-$SLURM_ARRAY_TASK_COUNT}

# Each task gets a program folder of its own on the node: the template and the settings
# come from the files above, so nothing is written there but the error list.
export QUILLMARK_HOME=${TMPDIR:-/tmp}/quillmark-$SLURM_JOB_ID-$SLURM_ARRAY_TASK_ID
mkdir -p "$QUILLMARK_HOME"
# A failed image of this task lands in this task's error list; keep it next to the log.
trap 'cp -f "$QUILLMARK_HOME/error/errorimg.txt" "errorimg-$SLURM_ARRAY_JOB_ID-$SLURM_ARRAY_TASK_ID.txt" 2>/dev/null || true' EXIT

srun quillmark stamp --shard "$SLURM_ARRAY_TASK_ID/$N" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --template-file "$TEMPLATE" --settings "$SETTINGS" --json -o "$OUT" "$PHOTOS"
