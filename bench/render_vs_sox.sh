#!/usr/bin/env bash
# Times `vorlix-fx render` against SoX's nearest effect on the same generated file.
#
# Usage: bench/render_vs_sox.sh [BUILD_DIR] [RUNS]   (default: build, 7)
#
# The input is 60 s of stereo 44.1 kHz 16-bit pink noise; both programs write 32-bit
# float WAV (SoX dithers when it writes 16-bit, which would cost it time). For every
# case the two commands run alternately, RUNS times each, with the order swapped
# from pair to pair. Printed per case: the median wall time of each, the median and
# the min-max of the per-pair ratio vorlix-fx/SoX (below 1: vorlix-fx is faster),
# and the peak memory (resident set, /usr/bin/time %M) of each. Last, one effect on
# a 600 s input beside the 60 s one, to show that memory does not grow with length.
set -euo pipefail

build=${1:-build}
runs=${2:-7}
fx=$build/bin/vorlix-fx
plugins=$build/lib/vorlix-fx/plugins
if [[ ! -x $fx ]]; then
  echo "no $fx: build the vorlix-fx target first" >&2
  exit 1
fi
for tool in sox /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -b 16 "$work/in60.wav" synth 60 pinknoise vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/in600.wav" synth 600 pinknoise vol 0.5

f32=(-e floating-point -b 32)
# Case name, vorlix-fx's chain, SoX's nearest effects for the plug-in's defaults. The
# equaliser is boosted on both sides: at its default 0 dB SoX drops it as a no-op.
cases=(
  "plain pass|--fx echo:mix=0|"
  "chorus|--fx chorus|chorus 0.7 0.9 25 0.5 1.1 2 -s"
  "compressor|--fx compressor|compand 0.01,0.2 -20,-20,0,-13.33 0 0 0.004"
  "distortion|--fx distortion|overdrive 15 20 gain -18"
  "echo|--fx echo|echo 0.8 0.5 500 0.5 1000 0.25 1500 0.125 2000 0.0625"
  "flanger|--fx flanger|flanger 2 2 -50 50 0.25 sine 0 lin"
  "gargle|--fx gargle|synth triangle amod 20"
  "parametric EQ (+6 dB)|--fx parameq:gain=6|equalizer 8000 1o 6"
  "reverb|--fx reverb|reverb -w 50 50"
  "EAX environment|--fx eax|reverb 50 50"
)
chain_ours="" chain_sox=""
for c in "${cases[@]:1:8}"; do
  IFS='|' read -r _ ours theirs <<<"$c"
  chain_ours+="$ours " chain_sox+="$theirs "
done
cases+=("chain of eight|$chain_ours|$chain_sox")

# Runs "$@" once; appends "seconds kilobytes" to the file named by $1's first argument.
measure() {
  local into=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( end - start )) $(cat "$work/mem")" >>"$into"
}

# The output must be whole, in 32-bit float: at least as many frames as the input
# (some of SoX's effects add their own tail).
check() {
  local what=$1 file=$2 want=$3
  local got encoding
  got=$(soxi -s "$file" 2>/dev/null)
  encoding=$(soxi -e "$file" 2>/dev/null)
  if ((got < want)) || [[ $encoding != "Floating Point PCM" ]]; then
    echo "$what: $file holds $got frames of $encoding, not $want of float" >&2
    exit 1
  fi
}

# Times one case on `input`; prints its row.
run_case() {
  local name=$1 ours=$2 theirs=$3 input=$4
  : >"$work/ours.t"
  : >"$work/sox.t"
  local frames
  frames=$(soxi -s "$input" 2>/dev/null)
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086 # the chains are lists of words
    if ((i % 2 == 0)); then
      measure "$work/ours.t" "$fx" render "$input" "$work/ours.wav" $ours --format f32 --quiet --plugins "$plugins"
      measure "$work/sox.t" sox "$input" "${f32[@]}" "$work/sox.wav" $theirs
    else
      measure "$work/sox.t" sox "$input" "${f32[@]}" "$work/sox.wav" $theirs
      measure "$work/ours.t" "$fx" render "$input" "$work/ours.wav" $ours --format f32 --quiet --plugins "$plugins"
    fi
  done
  check "$name (vorlix-fx)" "$work/ours.wav" "$frames"
  check "$name (SoX)" "$work/sox.wav" "$frames"
  paste -d' ' "$work/ours.t" "$work/sox.t" | awk -v name="$name" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
      n++; ours[n] = $1 / 1e9; sox[n] = $3 / 1e9; ratio[n] = $1 / $3
      if ($2 > mem_ours) mem_ours = $2
      if ($4 > mem_sox) mem_sox = $4
      if (n == 1 || ratio[n] < lo) lo = ratio[n]
      if (n == 1 || ratio[n] > hi) hi = ratio[n]
    }
    END {
      printf "| %s | %.3f | %.3f | %.2f | %.2f–%.2f | %.1f | %.1f |\n", name, median(ours, n), median(sox, n),
             median(ratio, n), lo, hi, mem_ours / 1024, mem_sox / 1024
    }'
}

echo "vorlix-fx render vs SoX, 60 s stereo 44.1 kHz 16-bit pink noise in, 32-bit float WAV out; $runs alternating runs each"
echo
echo "| case | vorlix-fx s | SoX s | ratio (median) | ratio (min–max) | vorlix-fx MB | SoX MB |"
echo "|---|---|---|---|---|---|---|"
for c in "${cases[@]}"; do
  IFS='|' read -r name ours theirs <<<"$c"
  run_case "$name" "$ours" "$theirs" "$work/in60.wav"
done

echo
echo "Memory against input length (reverb): peak resident MB"
echo
echo "| input | vorlix-fx MB | SoX MB |"
echo "|---|---|---|"
for seconds in 60 600; do
  : >"$work/ours.t"
  : >"$work/sox.t"
  measure "$work/ours.t" "$fx" render "$work/in$seconds.wav" "$work/ours.wav" --fx reverb --format f32 --quiet --plugins "$plugins"
  measure "$work/sox.t" sox "$work/in$seconds.wav" "${f32[@]}" "$work/sox.wav" reverb -w 50 50
  check "reverb on $seconds s" "$work/ours.wav" "$(soxi -s "$work/in$seconds.wav" 2>/dev/null)"
  paste -d' ' "$work/ours.t" "$work/sox.t" | awk -v s="$seconds" '{ printf "| %d s | %.1f | %.1f |\n", s, $2 / 1024, $4 / 1024 }'
done
