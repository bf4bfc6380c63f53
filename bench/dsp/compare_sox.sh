#!/usr/bin/env bash
# Times each effect on a 60 s stereo 44.1 kHz file through our engine and through SoX's
# nearest equivalent, and prints the time ratio per effect.
# Usage: bench/dsp/compare_sox.sh [BUILD_DIR]   (BUILD_DIR holds bin/dsp_render_raw; default build)
set -euo pipefail

build=${1:-build}
render=$build/bin/dsp_render_raw
if [[ ! -x $render ]]; then
  echo "no $render: build the dsp_render_raw target first" >&2
  exit 1
fi
if ! command -v sox >/dev/null; then
  apt-get install -y sox >/dev/null || { apt-get update >/dev/null && apt-get install -y sox >/dev/null; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw=(-t f32 -r 44100 -c 2)

# Left: a slow sweep plus a chord; right: pink noise. Both well below full scale.
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 60 sine 110-1760 pinknoise vol 0.4
sox "$work/in.wav" "${raw[@]}" "$work/in.f32"

seconds() {  # runs "$@", prints the wall time of the best of five runs
  local best=
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; print best }')
  done
  echo "$best"
}

# effect name, then SoX's nearest effect chain for our default parameters (its chorus needs a delay over 20 ms).
declare -A sox_chain=(
  [chorus]="chorus 0.7 0.9 25 0.5 1.1 2 -s"
  [compressor]="compand 0.01,0.2 -20,-20,0,-13.33 0 0 0.004"
  [distortion]="overdrive 15 20 gain -18"
  [echo]="echo 0.8 0.5 500 0.5 1000 0.25 1500 0.125 2000 0.0625"
  [flanger]="flanger 2 2 -50 50 0.25 sine 0 lin"
  [gargle]="synth triangle amod 20"
  [parameq]="equalizer 8000 1o 0"
  [reverb]="reverb -w 50 50"
  [eax]="reverb 50 50"
)

printf '%-11s %10s %10s %14s\n' effect ours_s sox_s ours/sox
for effect in chorus compressor distortion echo flanger gargle parameq reverb eax; do
  ours=$(seconds "$render" "$effect" "$work/in.f32" "$work/ours.f32")
  # shellcheck disable=SC2086
  theirs=$(seconds sox "${raw[@]}" "$work/in.f32" "${raw[@]}" "$work/sox.f32" ${sox_chain[$effect]})
  # Both renders must be whole: 60 s of stereo float32.
  for f in "$work/ours.f32" "$work/sox.f32"; do
    size=$(stat -c %s "$f")
    if (( size < 60 * 44100 * 8 )); then
      echo "$effect: $f is short ($size bytes)" >&2
      exit 1
    fi
  done
  sox "${raw[@]}" "$work/ours.f32" "$work/ours_$effect.wav"
  awk -v e="$effect" -v a="$ours" -v b="$theirs" 'BEGIN { printf "%-11s %10.3f %10.3f %14.3f\n", e, a, b, a / b }'
done
