#!/usr/bin/env bash
# BRACKLE in real hosts: the JUCE 7 host of tests/hosts/juce, Ardour 7 headless, and the
# editor in Ardour 7's GUI (tests/hosts/ardour-editor); with the LV2 bundle given too, its
# LV2 edition in jalv and its editor in jalv.gtk3 (tests/hosts/lv2), in Ardour 7 headless,
# its editor in Ardour 7's GUI and its inline scope in Ardour 7's mixer (tests/hosts/ardour-mixer).
#   bash tests/hosts/run-real-hosts.sh path/to/BRACKLE.vst3 [path/to/BRACKLE.lv2]
# Needs an X display in DISPLAY (tools/test-all.sh starts Xvfb) for the editor steps.
# Builds juce-vst3-host and brackle-reference once into build/hosts (env HOSTS_BUILD; reused
# later); writes renders to build/hosts-run (env HOSTS_RUN) and the editor screenshot to
# build/artifacts. Needs valgrind for the heap check of BRACKLE in Ardour. Exits non-zero
# when any check fails; every check is run and reported first.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
bundle=$(realpath "${1:?usage: run-real-hosts.sh BRACKLE.vst3}")
[ -f "$bundle/Contents/x86_64-linux/BRACKLE.so" ] || { echo "no bundle at $bundle" >&2; exit 2; }
lv2_bundle=""
if [ -n "${2:-}" ]; then
  lv2_bundle=$(realpath "$2")
  [ -f "$lv2_bundle/manifest.ttl" ] || { echo "no LV2 bundle at $lv2_bundle" >&2; exit 2; }
fi

hosts_build=${HOSTS_BUILD:-$root/build/hosts}
work=${HOSTS_RUN:-$root/build/hosts-run}
artifacts=$root/build/artifacts
rm -rf "$work"
mkdir -p "$work" "$artifacts"
failures=()
SECONDS=0

pass() { printf '  ok    %s\n' "$*"; }
fail() { printf '  FAIL  %s\n' "$*"; failures+=("$*"); }
check() { # description, command...
  local what=$1; shift
  if "$@" >"$work/last.log" 2>&1; then pass "$what"; else fail "$what"; sed 's/^/        /' "$work/last.log"; fi
}
section() { printf '\n--- %s (%ds) ---\n' "$*" "$SECONDS"; }

section "build juce-vst3-host and brackle-reference"
if [ ! -f "$hosts_build/build.ninja" ]; then
  cmake -S tests/hosts -B "$hosts_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
cmake --build "$hosts_build" -j "${HOSTS_JOBS:-2}" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
host=$hosts_build/juce/juce-vst3-host
reference=$hosts_build/reference/brackle-reference
echo "built in ${SECONDS}s"

py() { python3 - "$@"; }
no_process_runs() { # executable: fails listing the processes that run it
  local found=0 proc
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/exe" 2>/dev/null)" = "$1" ]; then
      echo "still running: ${proc#/proc/} $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"; found=1
    fi
  done
  return $found
}

# ---------------------------------------------------------------------------------------
# Ardour first: its heap check under valgrind runs in the background during the JUCE steps.
section "Ardour 7 headless"
ardour_config() { # home: the test signal script and the export format in a private config
  mkdir -p "$1/config/ardour7/scripts" "$1/config/ardour7/export" "$1/cache" "$1/exports"
  cp tests/hosts/ardour/brackle-test-signal.lua "$1/config/ardour7/scripts/"
  cp tests/hosts/ardour/brackle-float.format tests/hosts/ardour/brackle-float.preset \
    "$1/config/ardour7/export/"
}
ardour_home=$work/ardour
ardour_config "$ardour_home"
mkdir -p "$ardour_home/vst3"
cp -r "$bundle" "$ardour_home/vst3/BRACKLE.vst3"
# Ardour keeps the scan cache only while it is newer than the module, comparing whole
# seconds: a module copied in the same second as the scan would count as changed.
find "$ardour_home/vst3" -exec touch -h -d "@$(( $(date +%s) - 10 ))" {} +
ardour_env=(env XDG_CONFIG_HOME="$ardour_home/config" XDG_CACHE_HOME="$ardour_home/cache"
            VST3_PATH="$ardour_home/vst3" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
            LANG=C.UTF-8 LC_ALL=C.UTF-8)
check "ardour-vst3-scanner finds BRACKLE" bash -c '"$@" | grep -q "Found Plugin: BRACKLE"' _ \
  "${ardour_env[@]}" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner "$ardour_home/vst3/BRACKLE.vst3"
session_lua=tests/hosts/ardour/brackle-session.lua
# Ardour 7.3 corrupts its own heap now and then while exporting with a plug-in on the bus
# (glibc aborts with "munmap_chunk(): invalid pointer", "double free or corruption", ... or a
# segmentation fault, in ExportGraphBuilder::reset or while the exporter is collected): audio
# samples are found written over freed heap blocks. It happens with Debian's ZamVerb too, even
# left inactive, and with BRACKLE inactive (not one BRACKLE call while the engine runs);
# valgrind memcheck, below, finds no invalid access, even with freed blocks never reused;
# helgrind shows the export start driving the transport state machine from the script's
# thread while the engine thread uses it (Session::pre_export, realtime_stop,
# TransportFSM::enqueue, no lock). tests/hosts/ardour/export-crash-rate.sh counts it per
# plug-in. On two loaded cores it struck only exports made after a plug-in had been added to
# the bus in the same process: 40 % of export-crash.lua's runs (always in its second or third
# export, never in the first, made before the plug-in is added: 0 of 365), and 14 of 60
# runs of a process that added BRACKLE and exported once; of 408 exports from processes that
# opened a saved session with BRACKLE on the bus, none died. So every export here comes from
# a process that opened the session ('wet', 'dry', 'reload'), one export per process. The
# death is still run again, up to 5 times, and reported: a signal during an export
# ("exporting" is the last step the script printed), and for an abort glibc's heap report.
# Any other death fails at once, and every check on what the run produced still has to pass.
ardour_crashes=()
# glibc's reports of a corrupted heap (malloc_printerr and malloc's failed assertions).
heap_report='(^|[^[:alnum:]_])((free|malloc|malloc_consolidate|realloc|munmap_chunk|mremap_chunk|tcache_thread_shutdown)\(\): |double free or corruption|corrupted (size vs\. prev_size|double-linked list)|Fatal glibc error: malloc\.c)'
ardour_died_in_export() { # log status: the known death of Ardour's exporter
  local last
  last=$(grep -E '^(exporting|exported|saved|done) ' "$1" | tail -1)
  [[ $last == exporting* ]] || return 1
  [ "$2" -eq $((128 + 11)) ] && return 0
  [ "$2" -eq $((128 + 6)) ] && grep -qE "$heap_report" "$1"
}
lua_run() { # create|wet|dry|reload
  local attempt status log
  for attempt in 1 2 3 4 5; do
    [ "$1" = create ] && rm -rf "$ardour_home/session"
    log=$work/${ardour_log:-ardour}-$1-$attempt.log
    status=0
    "${ardour_env[@]}" timeout 120 ardour7-lua "$session_lua" "$1" "$ardour_home/session" \
      "$ardour_home/exports" >"$log" 2>&1 || status=$?
    # The end of the log holds the failed step or the death; the whole log stays in $work.
    echo "'$1' attempt $attempt: exit status $status; the log ends:"
    tail -n 12 "$log"
    # ardour7-lua is a shell wrapper: a signal shows as 128 + its number (124 is the timeout).
    if [ "$status" -gt 128 ] && ardour_died_in_export "$log" "$status"; then
      ardour_crashes+=("'$1' attempt $attempt: signal $((status - 128)) during '$(grep '^exporting ' "$log" | tail -1)', $(grep -E "$heap_report" "$log" | tail -1)")
      continue
    fi
    [ "$1" = wet ] && [ "$status" -eq 0 ] && ardour_saved=1
    return "$status"
  done
  return 1
}
wav=tests/hosts/ardour/wavtool.py
export_frames=96000 # 2 s at 48 kHz
ardour_session_checks() { # the session of $ardour_home, in the processes lua_run starts
  local exports=$ardour_home/exports name
  check "session with BRACKLE on a bus created and saved" lua_run create
  check "BRACKLE's parameters set and activated: audio exported, session saved" lua_run wet
  check "saved session with BRACKLE deactivated: dry audio exported" lua_run dry
  check "session reloaded in a fresh process: BRACKLE and its parameters restored" lua_run reload
  check "dry export: the whole range, both channels sounding" \
    python3 "$wav" check "$exports/dry.wav" --frames $export_frames --sounding
  for name in wet reloaded; do
    check "$name export: the whole range, both channels sounding" \
      python3 "$wav" check "$exports/$name.wav" --frames $export_frames --sounding
  done
  check "BRACKLE changes the bus signal" python3 "$wav" compare "$exports/dry.wav" "$exports/wet.wav" --differ
  check "export after reloading is identical to the one before saving" python3 "$wav" compare "$exports/wet.wav" "$exports/reloaded.wav"
}
ardour_saved=0
ardour_session_checks

# Heap errors of BRACKLE inside Ardour: memcheck catches an overwrite where it happens.
# glibc's checking allocator (libc_malloc_debug, MALLOC_CHECK_=3) cannot be used: Ardour 7.3
# aborts under it by itself, without BRACKLE on the bus ("free(): invalid pointer" in
# AudioGrapherDSP::Limiter::fini from ExportGraphBuilder::reset after an export), while
# memcheck finds no error in the same session. Memcheck has to follow the exec of the
# ardour7-lua shell wrapper (--trace-children), or it checks only /bin/sh. Short exports keep
# the slowdown bearable. 'wet' runs on a session of its own made by 'create' (not checked:
# BRACKLE does not process there), 'reload' on a copy of the session saved above.
valgrind_pids=()
valgrind_run() { # wet|reload
  local dir=$ardour_home/valgrind-$1
  rm -rf "$dir"
  mkdir -p "$dir/exports"
  if [ "$1" = reload ]; then
    cp -r "$ardour_home/session" "$dir/session"
  else
    "${ardour_env[@]}" timeout 120 ardour7-lua "$session_lua" create "$dir/session" "$dir/exports" \
      >"$dir/create.log" 2>&1 || { echo "creating its session failed" >"$dir/ardour.log"; return 1; }
  fi
  "${ardour_env[@]}" timeout 400 valgrind -q --trace-children=yes --error-exitcode=99 --num-callers=30 \
    --log-file="$dir/valgrind.log" ardour7-lua "$session_lua" "$1" "$dir/session" "$dir/exports" 0.25 \
    >"$dir/ardour.log" 2>&1
}
if command -v valgrind >/dev/null; then
  valgrind_run wet & valgrind_pids+=($!)
  [ "$ardour_saved" = 1 ] && { valgrind_run reload & valgrind_pids+=($!); }
fi

# ---------------------------------------------------------------------------------------
section "JUCE host on Debian's zam-plugins first"
zam=/usr/lib/vst3/ZamComp.vst3
if [ -d "$zam" ]; then
  check "lists ZamComp" "$host" list "$zam"
  check "renders through ZamComp" "$host" render "$zam" --gen sine --seconds 0.5 --out "$work/zam.raw"
else
  fail "zam-plugins missing ($zam)"
fi

# ---------------------------------------------------------------------------------------
section "JUCE host: parameters"
"$host" list "$bundle" >"$work/list.json" 2>"$work/list.err"
check "parameter list by name with units and defaults" py "$work/list.json" <<'EOF'
import json, sys
d = json.load(open(sys.argv[1]))
errors = []
def expect(what, got, want):
    if got != want: errors.append(f"{what}: {got!r}, expected {want!r}")
expect("name", d["name"], "BRACKLE"); expect("vendor", d["vendor"], "ombrel")
expect("version", d["version"], "1.0.0"); expect("layout", d["layout"], "2-2")
expect("64-bit processing", d["supportsDoublePrecision"], True)
expect("latency", d["latencySamples"], 0)
expect("MIDI in", d["acceptsMidi"], False)
params = {p["name"]: p for p in d["parameters"]}
table = [("Resolution", "0", 0.5, "50.00"), ("Downsample", "1", 0.5, "50.00"),
         ("Gate Rate", "2", 0.0, "0.00"), ("Mix", "3", 0.5, "50.00"), ("Volume", "4", 1.0, "100.0")]
for name, pid, default, text in table:
    p = params.get(name)
    if p is None: errors.append(f"no parameter {name!r}"); continue
    expect(f"{name} id", p["id"], pid); expect(f"{name} unit", p["label"], "%")
    expect(f"{name} default", p["default"], default); expect(f"{name} default text", p["defaultText"], text)
    expect(f"{name} automatable", p["automatable"], True); expect(f"{name} discrete", p["discrete"], False)
b = params.get("Bypass")
if b is None: errors.append("no parameter 'Bypass'")
else:
    expect("Bypass id", b["id"], "65536"); expect("Bypass is the host's bypass", b["bypass"], True)
    expect("Bypass default text", b["defaultText"], "off")
print("\n".join(errors) or "parameters as expected")
sys.exit(1 if errors else 0)
EOF

# ---------------------------------------------------------------------------------------
section "JUCE host: audio against the effect's own output"
settings=(--set Resolution=0.375 --set Downsample=0.25 --set "Gate Rate=0.5" --set Mix=0.75
          --set Volume=0.875 --automate "20000:Mix=0.25" --automate "41000:Resolution=0.0625"
          --automate "50000:Gate Rate=0")
render_case() { # label rate precision blocks [extra...]
  local label=$1 rate=$2 precision=$3 blocks=$4; shift 4
  local in=$work/in-$rate.raw
  [ -f "$in" ] || "$host" generate --gen noise:7 --frames 60000 --rate "$rate" --out "$in"
  "$host" render "$bundle" --in "$in" --rate "$rate" --precision "$precision" --block "$blocks" \
    "$@" --out "$work/juce-$label.raw" >"$work/juce-$label.json" 2>"$work/juce-$label.err" &&
  "$reference" render --in "$in" --rate "$rate" --precision "$precision" --block "$blocks" \
    "$@" --out "$work/ref-$label.raw" >/dev/null &&
  "$host" compare "$work/juce-$label.raw" "$work/ref-$label.raw"
}
for precision in 32 64; do
  check "${precision}-bit, 44.1 kHz, blocks 512" render_case "$precision-44-512" 44100 "$precision" 512 "${settings[@]}"
  check "${precision}-bit, 48 kHz, blocks 1,7,64,333,4096" render_case "$precision-48-mixed" 48000 "$precision" 1,7,64,333,4096 "${settings[@]}"
  check "${precision}-bit, 96 kHz, blocks 160" render_case "$precision-96-160" 96000 "$precision" 160 "${settings[@]}"
  check "${precision}-bit, bypassed" render_case "$precision-bypass" 48000 "$precision" 256 --bypass "${settings[@]}"
done
check "the effect changes the signal (render differs from its input)" \
  bash -c '! "$0" compare "$1" "$2" >/dev/null' "$host" "$work/juce-64-48-mixed.raw" "$work/in-48000.raw"
check "bypass passes the input through" "$host" compare "$work/juce-64-bypass.raw" "$work/in-48000.raw"

section "JUCE host: texts under a comma locale"
if "$host" list "$bundle" --locale de_DE.UTF-8 >"$work/list-de.json" 2>"$work/list-de.err"; then
  check "display texts do not follow the process locale" \
    bash -c 'diff <(grep -o "\"defaultText\":\"[^\"]*\"" "$0") <(grep -o "\"defaultText\":\"[^\"]*\"" "$1")' \
    "$work/list.json" "$work/list-de.json"
  text_case() {
    "$host" render "$bundle" --locale de_DE.UTF-8 --in "$work/in-48000.raw" --rate 48000 \
      --set-text "Resolution=62.5" --set-text "Mix=12.5" --set-text "Volume=25.5" \
      --out "$work/juce-text-de.raw" >"$work/juce-text-de.json" 2>"$work/juce-text-de.err" &&
    "$reference" render --in "$work/in-48000.raw" --rate 48000 \
      --set Resolution=0.625 --set Mix=0.125 --set Volume=0.255 --out "$work/ref-text-de.raw" >/dev/null &&
    "$host" compare "$work/juce-text-de.raw" "$work/ref-text-de.raw"
  }
  check "typed values are read with a decimal point" text_case
elif [ "${BRACKLE_REQUIRE_LOCALE:-0}" = 1 ]; then
  fail "locale de_DE.UTF-8 is not installed (BRACKLE_REQUIRE_LOCALE=1)"
else
  echo "  skip  locale de_DE.UTF-8 is not installed"
fi

# ---------------------------------------------------------------------------------------
section "JUCE host: saved state in a fresh process"
state_settings=(--set Resolution=0.375 --set Downsample=0.25 --set "Gate Rate=0.5" --set Mix=0.75 --set Volume=0.875)
state_case() {
  "$host" render "$bundle" --in "$work/in-48000.raw" --rate 48000 --block 512 "${state_settings[@]}" \
    --state-out "$work/state.bin" --out "$work/state-a.raw" >/dev/null 2>&1 &&
  "$host" render "$bundle" --in "$work/in-48000.raw" --rate 48000 --block 512 \
    --state-in "$work/state.bin" --out "$work/state-b.raw" >/dev/null 2>&1 &&
  "$host" compare "$work/state-a.raw" "$work/state-b.raw"
}
check "restored state renders identically" state_case
"$reference" render --in "$work/in-48000.raw" --rate 48000 --block 512 "${state_settings[@]}" \
  --out "$work/state-ref.raw" >"$work/state-ref.json"
check "state holds the five plain values and the bypass flag" \
  python3 tests/hosts/juce/check-state.py "$work/state.bin" "$work/state-ref.json"

# ---------------------------------------------------------------------------------------
section "JUCE host: editor under X11"
if [ -z "${DISPLAY:-}" ]; then
  fail "editor: DISPLAY is not set (run under Xvfb)"
else
  shot=$artifacts/juce-editor.png
  rm -f "$shot"
  # No session bus: the helper must cope, and nothing may outlive the test.
  check "editor opens and a screenshot is taken" env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus \
    timeout 60 "$host" editor "$bundle" --seconds 4 --gen sine --screenshot "$shot"
  sleep 1
  check "no editor helper process outlives the host" no_process_runs "$bundle/Contents/x86_64-linux/brackle-webview-helper"
  if [ -f "$shot" ]; then
    check "editor screenshot is not blank" py "$shot" <<'EOF'
import subprocess, sys
out = subprocess.run(["identify", "-format", "%w %h %[fx:standard_deviation] %k", sys.argv[1]],
                     capture_output=True, text=True, check=True).stdout.split()
width, height, deviation, colours = int(out[0]), int(out[1]), float(out[2]), int(out[3])
print(f"{width}x{height}, {colours} colours, standard deviation {deviation:.4f}")
sys.exit(0 if width > 100 and height > 100 and colours > 16 and deviation > 0.01 else 1)
EOF
  fi
fi

# ---------------------------------------------------------------------------------------
section "Ardour 7 GUI: BRACKLE's editor in Ardour's own plug-in window"
if [ -z "${DISPLAY:-}" ]; then
  fail "Ardour editor: DISPLAY is not set (run under Xvfb)"
else
  check "BRACKLE's editor in Ardour 7's GUI" env ARDOUR_EDITOR_RUN="$work/ardour-editor" \
    bash tests/hosts/ardour-editor/run-ardour-editor.sh "$bundle"
fi

# ---------------------------------------------------------------------------------------
section "LV2 edition: jalv and Ardour 7 headless"
if [ -z "$lv2_bundle" ]; then
  echo "  skip  no LV2 bundle given"
else
  lv2_path=$work/lv2-path # the bundle alone: hosts load every bundle along LV2_PATH
  mkdir -p "$lv2_path"
  cp -r "$lv2_bundle" "$lv2_path/BRACKLE.lv2"
  check "jalv: BRACKLE in a private JACK server, a control set, quits, nothing left running" \
    bash tests/hosts/lv2/jalv-session.sh "$lv2_path" "$work/jalv"
  if [ -z "${DISPLAY:-}" ]; then
    fail "jalv.gtk3 editor: DISPLAY is not set (run under Xvfb)"
  elif [ ! -x "$lv2_path/BRACKLE.lv2/brackle-webview-helper" ]; then
    fail "jalv.gtk3 editor: the LV2 bundle has no editor (no web view helper in it)"
  else
    check "jalv.gtk3: the LV2 editor in jalv's window, a drag sets Mix in jalv, screenshot kept, nothing left running" \
      bash tests/hosts/lv2/jalv-editor.sh "$lv2_path" "$work/jalv-editor" "$artifacts/jalv-editor.png"
  fi
  # The same session steps (and the same handling of Ardour's exporter death) as above, with
  # the LV2 edition on the bus by its URI.
  ardour_lv2() {
    local ardour_home=$work/ardour-lv2 ardour_log=ardour-lv2 ardour_saved=0
    ardour_config "$ardour_home"
    local ardour_env=(env XDG_CONFIG_HOME="$ardour_home/config" XDG_CACHE_HOME="$ardour_home/cache"
                      LV2_PATH="$lv2_path" BRACKLE_PLUGIN_FORMAT=lv2
                      DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brackle-no-bus
                      LANG=C.UTF-8 LC_ALL=C.UTF-8)
    ardour_session_checks
    check "the LV2 edition's export is identical to the VST 3 edition's" \
      python3 "$wav" compare "$work/ardour/exports/wet.wav" "$ardour_home/exports/wet.wav"
  }
  ardour_lv2
fi

echo "  note  Ardour's exporter corrupted its heap ${#ardour_crashes[@]} time(s) and was run again (see lua_run)"
for crash in "${ardour_crashes[@]}"; do echo "          $crash"; done

# ---------------------------------------------------------------------------------------
section "LV2 edition: BRACKLE's editor and inline scope in Ardour 7's GUI"
if [ -z "$lv2_bundle" ]; then
  echo "  skip  no LV2 bundle given"
elif [ -z "${DISPLAY:-}" ]; then
  fail "Ardour GUI with the LV2 edition: DISPLAY is not set (run under Xvfb)"
else
  check "BRACKLE's LV2 editor in Ardour 7's plug-in window" env ARDOUR_EDITOR_RUN="$work/ardour-editor-lv2" \
    bash tests/hosts/ardour-editor/run-ardour-editor.sh "$lv2_bundle"
  check "the inline scope in Ardour 7's mixer strip, moving while audio plays" \
    env ARDOUR_INLINE_RUN="$work/ardour-inline" bash tests/hosts/ardour-mixer/run-ardour-inline.sh "$lv2_bundle"
  # The CPU figures of the run, shown and hidden (no pass or fail).
  grep -h "note  Ardour's CPU" "$work/last.log" || true
fi

# ---------------------------------------------------------------------------------------
section "Ardour 7 under valgrind memcheck"
valgrind_result() { # wet|reload pid: fails with memcheck's report
  local dir=$ardour_home/valgrind-$1 rc=0
  wait "$2" || rc=$?
  [ $rc -eq 0 ] && { echo "no memory errors"; return 0; }
  echo "exit status $rc (99: memory errors; 124: timeout); rerun with --track-origins=yes for origins"
  tail -20 "$dir/ardour.log"; head -80 "$dir/valgrind.log"
  return 1
}
if [ ${#valgrind_pids[@]} -eq 0 ]; then
  fail "valgrind missing"
else
  check "no memory errors while setting parameters and exporting" valgrind_result wet "${valgrind_pids[0]}"
  if [ ${#valgrind_pids[@]} -gt 1 ]; then
    check "no memory errors while reloading the session" valgrind_result reload "${valgrind_pids[1]}"
  else
    fail "no memory check of the reload (no session was saved)"
  fi
fi

# ---------------------------------------------------------------------------------------
section "summary"
echo "real hosts took ${SECONDS}s"
if [ ${#failures[@]} -gt 0 ]; then
  printf '%d failed:\n' "${#failures[@]}"; printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "all real-host checks passed"
