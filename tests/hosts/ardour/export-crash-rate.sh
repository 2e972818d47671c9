#!/usr/bin/env bash
# How often Ardour 7.3 dies while exporting, per plug-in on the bus, under load.
#   bash tests/hosts/ardour/export-crash-rate.sh RUNS CORES [BUNDLE|UID[:inactive]|none]...
# Every run is pinned to CORES (taskset list, e.g. 13,14) beside three busy loops on the same
# cores. A plug-in is a bundle (scanned into a private cache) or the uid of one scanned here
# before; ":inactive" leaves it on the bus without activating it. Prints one line per case:
#   NAME: CRASHED of RUNS died of a signal (statuses)
# Default cases: no plug-in, and Debian's ZamVerb and ZamCompX2 (/usr/lib/vst3).
set -uo pipefail
cd "$(dirname "$0")/../../.."
runs=${1:?usage: export-crash-rate.sh RUNS CORES [BUNDLE|UID[:inactive]|none]...}
cores=${2:?usage: export-crash-rate.sh RUNS CORES [BUNDLE|UID[:inactive]|none]...}
shift 2
[ $# -gt 0 ] || set -- none /usr/lib/vst3/ZamVerb.vst3 /usr/lib/vst3/ZamCompX2.vst3

home=${CRASH_RUN:-$(pwd)/build/ardour-crash-rate}
rm -rf "$home"
mkdir -p "$home/config/ardour7/scripts" "$home/config/ardour7/export" "$home/cache" "$home/vst3"
cp tests/hosts/ardour/brackle-test-signal.lua "$home/config/ardour7/scripts/"
cp tests/hosts/ardour/brackle-float.format tests/hosts/ardour/brackle-float.preset \
  "$home/config/ardour7/export/"
ardour_env=(env XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" VST3_PATH="$home/vst3"
            DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus LANG=C.UTF-8 LC_ALL=C.UTF-8)

cases=()
for spec in "$@"; do
  target=${spec%:inactive}
  state=active
  [ "$target" != "$spec" ] && state=inactive
  if [ -d "$target" ]; then
    name=$(basename "$target" .vst3)
    cp -r "$target" "$home/vst3/"
    # The scan cache is kept only while it is newer than the module, in whole seconds.
    find "$home/vst3/$name.vst3" -exec touch -h -d "@$(($(date +%s) - 10))" {} +
    "${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner \
      "$home/vst3/$name.vst3" >/dev/null 2>&1
    uid=$(grep -l "bundle=\"$home/vst3/$name.vst3\"" "$home"/cache/ardour7/vst/*.v3i 2>/dev/null |
      xargs -r grep -ho '<VST3Info uid="[0-9A-F]*"' | head -1 | grep -o '[0-9A-F]\{32\}')
    [ -n "$uid" ] || { echo "$target: not found by ardour-vst3-scanner" >&2; exit 2; }
    cases+=("$name:$state:$uid")
  else
    cases+=("$target:$state:$target")
  fi
done

load=()
for _ in 1 2 3; do taskset -c "$cores" yes >/dev/null & load+=($!); done
trap 'kill "${load[@]}" 2>/dev/null' EXIT

for entry in "${cases[@]}"; do
  IFS=: read -r name state uid <<<"$entry"
  crashed=0 statuses=""
  for run in $(seq "$runs"); do
    dir=$home/run
    rm -rf "$dir"
    mkdir -p "$dir/exports"
    status=0
    "${ardour_env[@]}" taskset -c "$cores" timeout 120 ardour7-lua tests/hosts/ardour/export-crash.lua \
      "$dir/session" "$dir/exports" "$uid" "$state" >"$home/$name-$state-$run.log" 2>&1 || status=$?
    [ "$status" -gt 128 ] && [ "$status" -ne 124 ] && crashed=$((crashed + 1))
    statuses="$statuses $status"
  done
  label=$name
  [ "$state" = inactive ] && label="$name (inactive)"
  echo "$label: $crashed of $runs died of a signal ($statuses )"
done
