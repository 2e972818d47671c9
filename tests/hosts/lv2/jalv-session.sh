#!/usr/bin/env bash
# jalv runs BRACKLE's LV2 edition against a JACK server of its own (dummy driver, no sound
# card): the plug-in's ports appear in JACK, a control is set through jalv's console, jalv
# quits at the end of its input, and neither jalv nor the server is left running.
#   jalv-session.sh LV2_PATH WORKDIR
set -uo pipefail
lv2_path=$(realpath "$1") work=$2 # hosts want an absolute LV2_PATH
rm -rf "$work" && mkdir -p "$work"
export JACK_DEFAULT_SERVER="brackle-lv2-$$-$RANDOM"
client="brackle-jalv-$$"
jackd_pid="" jalv_pid=""

source "$(dirname "$0")/session-tools.sh"
cleanup() {
  exec 3>&- 2>/dev/null
  stop "$jalv_pid"
  stop "$jackd_pid"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -20 "$f"; done; exit 1; }

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_for 60 jack_lsp || fail "the JACK server did not come up"

mkfifo "$work/commands"
LV2_PATH=$lv2_path jalv -n "$client" -x urn:ombrel:brackle <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands" # held open: jalv reads commands until it is closed
wait_for 60 bash -c "jack_lsp | grep -qx '$client:out_r'" || fail "BRACKLE's ports did not appear in JACK"
jack_lsp >"$work/ports.log" 2>&1
for port in in_l in_r out_l out_r; do
  grep -qx "$client:$port" "$work/ports.log" || fail "no JACK port $client:$port"
done

echo "set volume 42" >&3
echo "controls" >&3
exec 3>&- # end of input: jalv quits
wait_for 30 bash -c "! kill -0 $jalv_pid" || fail "jalv did not quit at the end of its input"
wait "$jalv_pid"; status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "jalv exited with $status"
# Its output is buffered until it exits.
grep -q "^volume = 42.000000" "$work/jalv.log" || fail "the control was not set"
grep -qi "error" "$work/jalv.log" && fail "jalv reported an error"

stop "$jackd_pid"
pid=$jackd_pid jackd_pid=""
kill -0 "$pid" 2>/dev/null && fail "the JACK server is still running"
# Nothing of this session is left: no process runs with its server name.
no_session_process_left
echo "jalv: BRACKLE loaded in JACK ($client), volume set to 42, quit cleanly"
