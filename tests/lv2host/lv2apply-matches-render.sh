#!/usr/bin/env bash
# lv2apply (lilv-utils) renders a WAV through the LV2 bundle; it must be bit-identical to
# brackle-render --precision 32 through the VST 3 bundle with the same settings.
#   lv2apply-matches-render.sh BRACKLE_RENDER LV2_PATH WORKDIR
set -euo pipefail
render=$1 lv2_path=$2 work=$3
wavtool=$(dirname "$0")/../hosts/ardour/wavtool.py
rm -rf "$work" && mkdir -p "$work" && cd "$work"
"$render" --precision 32 --seconds 2 --bypass --out dry.wav >/dev/null
LV2_PATH=$lv2_path lv2apply -i dry.wav -o lv2.wav -c resolution 30 -c downsample 20 \
  -c gate_rate 30 -c mix 80 -c volume 70 urn:ombrel:brackle
for block in 1 512; do
  "$render" --precision 32 --block "$block" --set Resolution=30 --set Downsample=20 \
    --set "Gate Rate=30" --set Mix=80 --set Volume=70 --out "vst3-$block.wav" dry.wav >/dev/null
  python3 "$wavtool" compare lv2.wav "vst3-$block.wav"
done
# The settings reach the plug-in: the render differs from the dry signal.
python3 "$wavtool" compare lv2.wav dry.wav --differ
