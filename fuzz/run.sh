#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, then runs each
# for a while from the seed corpus made at build time.
#
#   fuzz/run.sh [--minutes N | --seconds N] [--build-dir DIR] [target ...]
#
# Targets: fuzz_package (the package configuration file), fuzz_ini (the
# composer's INI layer), fuzz_decode (the picture decode path), fuzz_video
# (the frame taken from a video for the wall). Default: all,
# 5 minutes each. Inputs that crash, leak past the memory limits or time out
# are kept in DIR/findings/<target>/; the script then ends with status 1.
# Such an input, once mended, goes to fuzz/regressions/<target without fuzz_>/
# so that every later run tries it first.
# Ends with status 77 (a skip to CTest) when clang or its fuzzer runtime is
# missing.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=300
BUILD_DIR=build-fuzz
TARGETS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) SECONDS_EACH=$(( $2 * 60 )); shift 2 ;;
    --seconds) SECONDS_EACH=$2; shift 2 ;;
    --build-dir) BUILD_DIR=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_package fuzz_ini fuzz_decode fuzz_video)

CLANG=${KEL_FUZZ_CLANG:-clang}
if ! command -v "$CLANG" >/dev/null 2>&1 || ! command -v "${CLANG}++" >/dev/null 2>&1; then
  echo "fuzz: SKIPPED: $CLANG is not installed (scripts/setup.sh installs clang and libclang-rt-14-dev)"
  exit 77
fi
probe=$(mktemp -d)
# The targets write each input to a file here (memory-backed where possible).
KEL_FUZZ_TMP=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
export KEL_FUZZ_TMP
trap 'rm -rf "$probe" "$KEL_FUZZ_TMP"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! "${CLANG}++" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz: SKIPPED: $CLANG cannot link libFuzzer with the sanitizers (install libclang-rt-14-dev)"
  exit 77
fi

LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "fuzz: configuring $BUILD_DIR with $CLANG"
mkdir -p "$BUILD_DIR"
CC=$CLANG CXX=${CLANG}++ cmake -S . -B "$BUILD_DIR" -DKEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${LAUNCHER[@]}" >"$BUILD_DIR/configure.log" 2>&1 || { cat "$BUILD_DIR/configure.log"; exit 1; }
echo "fuzz: building ${TARGETS[*]}"
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${TARGETS[@]}" fuzz_seed_corpus

# Leaks are not faults of the inputs: the toolkit keeps its caches for the
# life of the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${TARGETS[@]}"; do
  seeds="$BUILD_DIR/fuzz/seeds/${target#fuzz_}"
  corpus="$BUILD_DIR/corpus/$target"
  findings="$BUILD_DIR/findings/$target"
  mkdir -p "$corpus" "$findings"
  # Inputs that once found a fault run first, every time.
  regressions=()
  [ -d "fuzz/regressions/${target#fuzz_}" ] && regressions=("fuzz/regressions/${target#fuzz_}")
  echo "fuzz: running $target for $SECONDS_EACH s (corpus $corpus)"
  # One picture may cost up to the player's 256 MB pixel cap, and its
  # texture a little more; nothing may ask for more than 600 MB at once.
  if ! "$BUILD_DIR/fuzz/$target" "$corpus" "$seeds" "${regressions[@]}" -max_total_time="$SECONDS_EACH" -timeout=25 \
      -rss_limit_mb=2048 -malloc_limit_mb=600 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$BUILD_DIR/$target.log" 2>&1; then
    echo "fuzz: $target FOUND A FAULT; last lines of $BUILD_DIR/$target.log:"
    tail -n 40 "$BUILD_DIR/$target.log"
    ls -l "$findings"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$BUILD_DIR/$target.log" | sed "s/^/fuzz: $target /"
  fi
done
exit $status
