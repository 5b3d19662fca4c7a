#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmark (arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && $# -eq 0 ]]; then
  echo "No display found: starting the window on a virtual X server (xvfb-run)."
  exec xvfb-run -a "$BUILD_DIR/quillmark"
fi
exec "$BUILD_DIR/quillmark" "$@"
