#!/usr/bin/env bash
# Sets up a Debian 12 machine for Electronic KESTA, builds it, and starts it or runs the tests.
#
#   scripts/setup.sh start   install what is missing, build the program and its database, start it
#   scripts/setup.sh test    install what is missing, build, run the whole test suite
#   scripts/setup.sh bench   install what is missing, build the benchmarks and run them
#   scripts/setup.sh fuzz [SECONDS]   build the libFuzzer targets with clang, run each a while
#   scripts/setup.sh sanitize   build the test suite with ASan and UBSan (clang), run it
#   scripts/setup.sh screenshots   build, run the walkthrough scenario, copy its pictures to docs/
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-start}
build=${KESTA_BUILD:-$here/build}

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite qt6-svg-dev
  libsqlite3-dev libxlsxwriter-dev libgtest-dev libbenchmark-dev libboost-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth imagemagick libreoffice-calc-nogui desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

jobs=$(nproc)
case "$mode" in
start)
  # Only what it starts: the program and the database beside it, not the tests.
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs" --target kesta kesta_database
  exec "$build/kesta"
  ;;
test)
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs"
  mkdir -p "$build/xdg-runtime" && chmod 700 "$build/xdg-runtime"
  cd "$build"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$build/xdg-runtime" \
    ctest --output-on-failure -j "$jobs"
  ;;
bench)
  bb=${KESTA_BENCH_BUILD:-$here/build-bench}
  cmake -S "$here" -B "$bb" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTA_BENCH=ON -DKESTA_TESTS=OFF
  cmake --build "$bb" -j "$jobs"
  [ -f "$bb/bench/kesta-1m.mdb" ] && export KESTA_BENCH_BIGDB=${KESTA_BENCH_BIGDB:-$bb/bench/kesta-1m.mdb}
  [ -f "$bb/bench/kesta-3m.mdb" ] && export KESTA_BENCH_HUGEDB=${KESTA_BENCH_HUGEDB:-$bb/bench/kesta-3m.mdb}
  for b in "$bb"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$bb" "$b" --benchmark_min_time=0.2
  done
  ;;
fuzz)
  fb=${KESTA_FUZZ_BUILD:-$here/build-fuzz}
  seconds=${2:-60}
  cmake -S "$here" -B "$fb" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTA_FUZZ=ON -DKESTA_WIDGETS=OFF -DKESTA_TESTS=OFF
  cmake --build "$fb" -j "$jobs"
  for f in "$fb"/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f")
    mkdir -p "$fb/corpus/$name"
    seeds=()
    [ -d "$here/fuzz/seeds/$name" ] && seeds=("$here/fuzz/seeds/$name")
    echo "== $name for ${seconds}s"
    "$f" -max_total_time="$seconds" -print_final_stats=1 "$fb/corpus/$name" "${seeds[@]}"
  done
  ;;
sanitize)
  sb=${KESTA_SANITIZE_BUILD:-$here/build-asan}
  cmake -S "$here" -B "$sb" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKESTA_SANITIZE=ON
  cmake --build "$sb" -j "$jobs"
  mkdir -p "$sb/xdg-runtime" && chmod 700 "$sb/xdg-runtime"
  cd "$sb"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$sb/xdg-runtime" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions="$here/tests/sanitizer/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs"
  ;;
screenshots)
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs"
  # The walkthrough works on a copy of the database in a folder of its own, so neither the
  # build's database nor the repository gets its stored sets or files.
  shots=$(mktemp -d)
  trap 'rm -rf "$shots"' EXIT
  cp "$build/kesta.mdb" "$shots/"
  mkdir -p "$shots/xdg-runtime" && chmod 700 "$shots/xdg-runtime"
  (cd "$shots" && XDG_RUNTIME_DIR="$shots/xdg-runtime" \
    "$build/kesta-script" --folder "$shots" "$here/tests/scenarios/walkthrough.ks" >/dev/null)
  mkdir -p "$here/docs"
  cp "$shots"/*.png "$here/docs/"
  ls "$here/docs"
  ;;
*)
  echo "usage: $0 start|test|bench|fuzz|sanitize|screenshots" >&2
  exit 2
  ;;
esac
