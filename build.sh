#!/usr/bin/env bash
# bash build.sh play   installs what is missing, builds, and starts the game on the demo data
# bash build.sh test   installs what is missing, builds both configurations and runs every test
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-}
case "$what" in
  play|test) ;;
  *) echo "usage: bash build.sh play|test" >&2; exit 2 ;;
esac

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libfreetype-dev fonts-ipafont-gothic ffmpeg
          libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev)
if [ "$what" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick sox python3 clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# KIRO_JOBS caps the parallel compiles on a shared machine.
jobs=${KIRO_JOBS:-$(nproc)}
# The program and the demo data need none of the test or benchmark libraries.
play_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIRO_TESTS=OFF -DKIRO_BENCH=OFF)
if [ "$what" = play ]; then
  cmake -S . -B build "${play_options[@]}"
  cmake --build build --target kirobanto demo_data -j "$jobs"
  exec build/kirobanto
fi

# The play path as a machine with only the play packages sees it: configured from scratch with
# the test and benchmark packages hidden, and its programs built. The folder is then configured
# again with everything, so the objects built here serve the tests too.
cmake --fresh --no-warn-unused-cli -S . -B build "${play_options[@]}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
if grep -Eq 'gtest|gmock|benchmark' build/build.ninja; then
  echo "build.sh: the play path uses a test or benchmark library" >&2
  exit 1
fi
cmake --build build --target kirobanto kirotool -j "$jobs"
cmake --fresh -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIRO_TESTS=ON -DKIRO_BENCH=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
status=0
(cd build && ctest -j "$jobs" --output-on-failure) || status=1
(cd build-asan && ctest -j "$jobs" --output-on-failure) || status=1
# The sound tests under ThreadSanitizer: the music refill runs on a thread of its own.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIRO_TSAN=ON -DKIRO_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target test_sound test_platform test_core
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_sound || status=1
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_platform --gtest_filter='Mixer*:SdlAudio*' || status=1
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/test_core --gtest_filter='PzMM*' || status=1
# The parsers' fuzz targets, briefly, under ASan and UBSan.
if ls tests/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRO_FUZZ=ON
  cmake --build build-fuzz -j "$jobs"
  (cd build-fuzz && ctest -j "$jobs" --output-on-failure -L fuzz) || status=1
fi
exit $status
