#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#
#   scripts/test.sh --sanitize=thread|address [gtest arguments...]
# builds instead into build-tsan (ThreadSanitizer) or build-asan (AddressSanitizer with
# UndefinedBehaviorSanitizer) and runs each test program under it; any report fails the
# run. TARGETS="test_output test_filelist" limits the build and the run to those programs.
# Qt itself is not instrumented: scripts/sanitizers/*.supp silence reports that lie wholly
# inside Qt or the system libraries, never one in our own code.
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=""
if [[ $# -gt 0 && $1 == --sanitize=* ]]; then
  SANITIZE=${1#--sanitize=}
  shift
  case "$SANITIZE" in
    thread | address) ;;
    *)
      echo "usage: $0 [--sanitize=thread|address [gtest arguments...]]" >&2
      exit 2
      ;;
  esac
fi

if [[ -z $SANITIZE ]]; then
  scripts/setup.sh
  BUILD_DIR=${BUILD_DIR:-build}
  export QT_QPA_PLATFORM=offscreen
  cd "$BUILD_DIR"
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600
  exit
fi

SUPP="$PWD/scripts/sanitizers"
if [[ $SANITIZE == thread ]]; then
  BUILD_DIR=${BUILD_DIR:-build-tsan}
  FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
else
  BUILD_DIR=${BUILD_DIR:-build-asan}
  FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
fi

if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  LAUNCHER=()
  command -v ccache > /dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$FLAGS" "${LAUNCHER[@]}"
fi

if [[ -n ${TARGETS:-} ]]; then
  read -r -a targets <<< "$TARGETS"
  cmake --build "$BUILD_DIR" --target "${targets[@]}" --parallel "$(nproc)"
else
  BUILD_DIR="$BUILD_DIR" scripts/setup.sh
  targets=()
  for t in "$BUILD_DIR"/tests/test_*; do
    [[ -x $t && -f $t ]] && targets+=("$(basename "$t")")
  done
fi

export QT_QPA_PLATFORM=offscreen
# Reports make a program fail (exit code 66 from either sanitizer), never pass unseen.
export TSAN_OPTIONS="suppressions=$SUPP/tsan.supp second_deadlock_stack=1 history_size=4 exitcode=66 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 exitcode=66 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$SUPP/ubsan.supp ${UBSAN_OPTIONS:-}"

failed=()
for t in "${targets[@]}"; do
  echo "=== $t ($SANITIZE)"
  if ! "$BUILD_DIR/tests/$t" "$@"; then
    failed+=("$t")
  fi
done
if ((${#failed[@]})); then
  echo "Failed under the $SANITIZE sanitizer: ${failed[*]}" >&2
  exit 1
fi
echo "All ${#targets[@]} test programs passed under the $SANITIZE sanitizer."
