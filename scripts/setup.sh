#!/usr/bin/env bash
# Sets up a Debian 12 machine for Electronic KESTA, builds it, and starts it or runs the tests.
#
#   scripts/setup.sh start   install what is missing, build, start the program
#   scripts/setup.sh test    install what is missing, build, run the whole test suite
#   scripts/setup.sh bench   install what is missing, build the benchmarks and run them
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-start}
build=${KESTA_BUILD:-$here/build}

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite qt6-svg-dev
  libsqlite3-dev libxlsxwriter-dev libgtest-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth imagemagick libreoffice-calc-nogui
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
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$jobs"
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
  for b in "$bb"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$bb" "$b" --benchmark_min_time=0.2
  done
  ;;
*)
  echo "usage: $0 start|test|bench" >&2
  exit 2
  ;;
esac
