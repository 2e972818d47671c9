#!/usr/bin/env bash
# The release artefacts of a built tree, checked as a musician would meet them:
#   1. both packages made (target "packages"), the Debian package checked by lintian;
#   2. the user archive unpacked, install.sh run with a scratch HOME, the bundle rendered from
#      ~/.vst3 bit-identically to the build tree, --uninstall leaving the home as it was, and
#      install.sh refusing to touch bundles it did not install;
#   3. the Debian package installed with dpkg, the installed bundles driven by the conformance
#      harnesses, /usr/bin/brackle-render and lv2apply, removed again with nothing of it left (as root or
#      with passwordless sudo; skipped otherwise);
#   4. a second build of the same sources in other folders (without tests or benchmarks),
#      whose bundles and packages must be byte-identical to the first's.
# usage: check-release.sh BUILD_DIR   (a release build with tests, already built)
set -euo pipefail
build=$(cd "${1:?usage: check-release.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(nproc)
version=$(sed -n 's/^project(BRACKLE VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$build/brackle_${version}_amd64.deb
archive=$build/BRACKLE-${version}-linux-x86_64.tar.gz
scratch=$(mktemp -d /tmp/brackle-release-check.XXXXXX)
installed_deb=no
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo -n"; fi
cleanup() {
  if [ "$installed_deb" = yes ]; then $SUDO dpkg -r brackle >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step() { printf -- '-- %s\n' "$*"; }
fail() {
  printf 'check-release: %s\n' "$*" >&2
  exit 1
}

# The sample data of a WAV file (its "data" chunk): the PEAK chunk holds the write time.
samples() {
  python3 - "$1" <<'EOF'
import sys
b = open(sys.argv[1], 'rb').read()
i = 12
while i + 8 <= len(b):
    n = int.from_bytes(b[i + 4:i + 8], 'little')
    if b[i:i + 4] == b'data':
        sys.stdout.buffer.write(b[i + 8:i + 8 + n])
        break
    i += 8 + n + (n & 1)
else:
    sys.exit('no data chunk in ' + sys.argv[1])
EOF
}

render_args=(--seconds 2 --set Resolution=30 --set "Gate Rate=40" --ramp Downsample=0:100)
reference=$scratch/reference.wav
"$build/tools/brackle-render" --plugin "$build/BRACKLE.vst3" "${render_args[@]}" \
  --out "$reference" >/dev/null

# Renders with renderer $1 and bundle $2 and compares the samples with the build tree's.
same_render() {
  local out=$scratch/render-$RANDOM.wav
  "$1" --plugin "$2" "${render_args[@]}" --out "$out" >/dev/null
  cmp -s <(samples "$reference") <(samples "$out") ||
    fail "$1 with $2 renders other samples than the build tree"
  echo "   $1 with $2: samples identical to the build tree's"
}

# A listing of everything below $1: type, mode, size and checksum of each entry.
snapshot() {
  (cd "$1" && find . -printf '%y %m %s %p\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

step "packages"
cmake --build "$build" --target packages >/dev/null
[ -f "$deb" ] && [ -f "$archive" ] || fail "cpack made no $deb or $archive"
echo "   $(basename "$deb") $(stat -c %s "$deb") bytes, $(basename "$archive") $(stat -c %s "$archive") bytes"

step "lintian"
lintian --fail-on error --info "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors in $deb"

step "user archive: install.sh with a scratch HOME"
mkdir -p "$scratch/unpacked" "$scratch/home/.vst3/Other.vst3" "$scratch/home/.config"
tar -xzf "$archive" -C "$scratch/unpacked"
top=$scratch/unpacked/BRACKLE-${version}-linux-x86_64
for f in BRACKLE.vst3 brackle-render install.sh README.md LICENSE; do
  [ -e "$top/$f" ] || fail "the user archive has no $f"
done
# The home holds things of its own, which install and uninstall must leave alone.
echo "another plug-in" >"$scratch/home/.vst3/Other.vst3/module"
echo "settings" >"$scratch/home/.config/settings"
before=$(snapshot "$scratch/home")
HOME=$scratch/home "$top/install.sh"
[ -f "$scratch/home/.vst3/BRACKLE.vst3/Contents/x86_64-linux/BRACKLE.so" ] ||
  fail "install.sh installed no ~/.vst3/BRACKLE.vst3"
if [ -d "$top/BRACKLE.lv2" ]; then
  [ -d "$scratch/home/.lv2/BRACKLE.lv2" ] || fail "install.sh installed no ~/.lv2/BRACKLE.lv2"
fi
same_render "$top/brackle-render" "$scratch/home/.vst3/BRACKLE.vst3"
# Installing again updates its own install.
HOME=$scratch/home "$top/install.sh" >/dev/null
# A file added to the installed bundle makes it someone else's: uninstall leaves it.
echo "mine" >"$scratch/home/.vst3/BRACKLE.vst3/Contents/notes"
if HOME=$scratch/home "$top/install.sh" --uninstall >/dev/null 2>&1; then
  fail "install.sh --uninstall removed a bundle with a file it did not install"
fi
[ -f "$scratch/home/.vst3/BRACKLE.vst3/Contents/notes" ] || fail "uninstall removed a foreign file"
rm "$scratch/home/.vst3/BRACKLE.vst3/Contents/notes"
HOME=$scratch/home "$top/install.sh" --uninstall
[ "$(snapshot "$scratch/home")" = "$before" ] || fail "the home differs after --uninstall"
echo "   the home is as it was before"
# A bundle installed some other way is neither replaced nor removed.
mkdir -p "$scratch/home2/.vst3/BRACKLE.vst3/Contents"
echo "built by hand" >"$scratch/home2/.vst3/BRACKLE.vst3/Contents/file"
before=$(snapshot "$scratch/home2")
if HOME=$scratch/home2 "$top/install.sh" >/dev/null 2>&1; then
  fail "install.sh replaced a bundle it did not install"
fi
if HOME=$scratch/home2 "$top/install.sh" --uninstall >/dev/null 2>&1; then
  fail "install.sh --uninstall removed a bundle it did not install"
fi
[ "$(snapshot "$scratch/home2")" = "$before" ] || fail "install.sh changed a bundle it did not install"
echo "   a bundle installed otherwise is left alone"

step "Debian package: dpkg -i, conformance harness, brackle-render, dpkg -r"
if [ -n "$SUDO" ] && ! sudo -n true 2>/dev/null; then
  echo "   SKIPPED: installing a package needs root or passwordless sudo"
elif dpkg-query -W -f='${Status}' brackle 2>/dev/null | grep -q "install ok installed"; then
  fail "a brackle package is already installed; remove it first (dpkg -r brackle)"
else
  installed_deb=yes
  $SUDO dpkg -i "$deb" >/dev/null
  dpkg -L brackle >"$scratch/deb-files"
  BRACKLE_VST3_BUNDLE=/usr/lib/vst3/BRACKLE.vst3 "$build/tests/vst3host/brackle_vst3host_tests" \
    --gtest_brief=1 >"$scratch/harness.log" 2>&1 ||
    {
      cat "$scratch/harness.log"
      fail "the conformance harness fails on /usr/lib/vst3/BRACKLE.vst3"
    }
  echo "   conformance harness on /usr/lib/vst3/BRACKLE.vst3: $(grep -o 'PASSED.*' "$scratch/harness.log")"
  same_render /usr/bin/brackle-render /usr/lib/vst3/BRACKLE.vst3
  if [ -d "$build/BRACKLE.lv2" ]; then
    [ -f /usr/lib/lv2/BRACKLE.lv2/manifest.ttl ] || fail "the package installed no /usr/lib/lv2/BRACKLE.lv2"
    LV2_PATH=/usr/lib/lv2 "$build/tests/lv2host/brackle_lv2host_tests" --gtest_brief=1 \
      >"$scratch/lv2-harness.log" 2>&1 ||
      {
        cat "$scratch/lv2-harness.log"
        fail "the LV2 conformance harness fails on /usr/lib/lv2/BRACKLE.lv2"
      }
    echo "   LV2 conformance harness on /usr/lib/lv2/BRACKLE.lv2: $(grep -o 'PASSED.*' "$scratch/lv2-harness.log")"
    bash "$root/tests/lv2host/lv2apply-matches-render.sh" "$build/tools/brackle-render" /usr/lib/lv2 \
      "$scratch/lv2apply" >/dev/null || fail "lv2apply through /usr/lib/lv2 differs from brackle-render"
    echo "   lv2apply through /usr/lib/lv2/BRACKLE.lv2: samples identical to brackle-render's"
  fi
  /usr/bin/brackle-render --version | sed 's/^/   /'
  man -l /usr/share/man/man1/brackle-render.1.gz >/dev/null 2>&1 || fail "the manual page does not format"
  $SUDO dpkg -r brackle >/dev/null
  installed_deb=no
  # Every path the package listed is gone, unless another package owns it (a folder).
  left=()
  while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    left+=("$path")
  done <"$scratch/deb-files"
  [ "${#left[@]}" -eq 0 ] || fail "left behind by dpkg -r: ${left[*]}"
  echo "   removed; of its $(wc -l <"$scratch/deb-files") paths only folders of other packages remain"
fi

step "reproducibility: a second build in other folders"
# The sources as they are (tracked and untracked, not ignored) with the checkout's metadata,
# so the commit and its date are the same.
mkdir -p "$scratch/src"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
    tar -xf - -C "$scratch/src"
  cp -a "$root/.git" "$scratch/src/.git"
else
  (cd "$root" && tar --exclude=./build --exclude=./node_modules -cf - .) | tar -xf - -C "$scratch/src"
fi
cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRACKLE_TESTS=OFF -DBRACKLE_BENCH=OFF >/dev/null
cmake --build "$scratch/build" -j "$jobs" --target packages >/dev/null
differ=()
for bundle in BRACKLE.vst3 BRACKLE.lv2; do
  [ -d "$build/$bundle" ] || continue
  while IFS= read -r line; do differ+=("$line"); done < <(
    diff -rq "$build/$bundle" "$scratch/build/$bundle" 2>&1 || true)
done
cmp -s "$build/tools/brackle-render" "$scratch/build/tools/brackle-render" ||
  differ+=("tools/brackle-render")
cmp -s <(dpkg-deb --fsys-tarfile "$deb") <(dpkg-deb --fsys-tarfile "$scratch/build/$(basename "$deb")") ||
  differ+=("the .deb's data")
cmp -s "$deb" "$scratch/build/$(basename "$deb")" || differ+=("$(basename "$deb")")
cmp -s "$archive" "$scratch/build/$(basename "$archive")" || differ+=("$(basename "$archive")")
if [ "${#differ[@]}" -gt 0 ]; then
  printf '   differs: %s\n' "${differ[@]}" >&2
  fail "two builds of the same sources differ"
fi
echo "   bundles, brackle-render, the .deb (and its data) and the archive are byte-identical"
