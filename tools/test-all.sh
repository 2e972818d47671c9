#!/usr/bin/env bash
# Installs the dependencies, builds every configuration once and runs all tests:
# release, the release packages, AddressSanitizer + UndefinedBehaviorSanitizer (with the fuzz
# corpus replayed), ThreadSanitizer, sample identity between release and sanitizer builds,
# the editor page in Chromium, and the real hosts (VST 3 and LV2 editions).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
export BRACKLE_REQUIRE_LOCALE=1

# Each stage line shows the minutes and seconds since the start and the clock time.
SECONDS=0
stage() { printf '\n==== %s (at %dm%02ds, %s) ====\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)) "$(date +%T)"; }

stage "dependencies"
bash tools/install-deps.sh

# One virtual display for every test that opens windows (editor, real hosts).
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  # -noreset: a connection made while the server resets (its last client gone) is dropped.
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

# The real hosts' programs (JUCE's modules and the reference renderer: minutes of compiling
# on two cores) build in the background at the lowest priority, in the time the stages leave
# idle (tests waiting on windows and real time, package checks); the real-host stage waits
# for them. It runs in a process group of its own (job control on while it starts), so that
# all of it can be stopped, but in this session: the kernel's automatic grouping shares the
# processors out by session first, and a session of its own would take half of them.
hosts_pid=
if [ -f tests/hosts/run-real-hosts.sh ]; then
  mkdir -p build
  set -m
  nice -n 19 bash -c 'cmake -S tests/hosts -B build/hosts -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build/hosts -j "$1"' _ "$jobs" >build/hosts-build.log 2>&1 &
  hosts_pid=$!
  set +m
fi
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$hosts_pid" ] && kill -- "-$hosts_pid" 2>/dev/null
  true
}
trap cleanup EXIT

build() { # name, extra cmake args...
  local name=$1; shift
  cmake -S "$root" -B "$root/build/$name" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$name" -j "$jobs"
}

run_ctest() { # name, extra ctest args...
  local name=$1; shift
  (cd "$root/build/$name" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")
}

stage "release build and tests"
build release -DCMAKE_BUILD_TYPE=Release
run_ctest release

if [ -f tests/release/check-release.sh ]; then
  stage "release packages: lintian, user archive, dpkg install and removal, reproducible build"
  bash tests/release/check-release.sh "$root/build/release"
fi

stage "address + undefined sanitizer build and tests (fuzz corpus replayed)"
build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRACKLE_SANITIZE="address;undefined" -DBRACKLE_BENCH=OFF \
  -DBRACKLE_MEASURE=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan

stage "thread sanitizer build and tests"
build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRACKLE_SANITIZE=thread -DBRACKLE_BENCH=OFF -DBRACKLE_MEASURE=OFF
# The editor harnesses (VST 3 view and LV2 UI) compare screenshots while audio runs at real
# time; ThreadSanitizer slows the page and the audio thread enough to make those pictures
# unreliable on two loaded cores, so they run in the release and address-sanitizer stages only
# (the audio/UI thread races are checked here by the conformance harnesses' threading tests;
# the LV2 UI itself runs on the host's UI thread alone).
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest tsan -E '^(vst3editor(_openbox)?|lv2ui)$'

if [ -x build/release/tools/brackle-checksum ]; then
  stage "release and sanitizer builds give identical samples"
  a=$(build/release/tools/brackle-checksum)
  b=$(build/asan/tools/brackle-checksum)
  echo "release: $a"; echo "asan:    $b"
  [ "$a" = "$b" ]
fi

if [ -f tests/web/run.sh ]; then
  stage "editor page in Chromium"
  bash tests/web/run.sh
fi

if [ -f tests/hosts/run-real-hosts.sh ] && [ -d build/release/BRACKLE.vst3 ]; then
  stage "real hosts"
  if [ -n "$hosts_pid" ]; then
    wait "$hosts_pid" || { tail -40 build/hosts-build.log; echo "building the real hosts' programs failed"; exit 1; }
    hosts_pid=
    echo "juce-vst3-host and brackle-reference built in the background"
  fi
  lv2=()
  [ -d build/release/BRACKLE.lv2 ] && lv2=("$root/build/release/BRACKLE.lv2")
  bash tests/hosts/run-real-hosts.sh "$root/build/release/BRACKLE.vst3" "${lv2[@]}"
fi

stage "all tests passed"
