#!/usr/bin/env bash
# Runs the fuzz targets (preset `fuzz`) for SECONDS each (default 60), one after the
# other, or only the TARGETs named (project_file, project_reader, load_channel,
# audio_file):
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target grows its working corpus in build-fuzz/corpus/<target>/, starting from
# its seeds in fuzz/corpus/. A crash (or leak, or sanitizer report) is kept as a
# reproducer in fuzz/crashes/<target>/ and the script ends non-zero after the rest have
# run; `build-fuzz/bin/<target>_fuzz FILE` runs a reproducer again. Logs go to
# build-fuzz/fuzz-logs/<target>.log; the last lines give executions, coverage (cov:
# edges, ft: features) and the corpus size. On a shared machine run it under `nice`.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }

wanted=()
for name in "$@"; do wanted+=("${name%_fuzz}_fuzz"); done
bash scripts/build.sh fuzz "${wanted[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
ran=0
while read -r target program seeds dict; do
  if ((${#wanted[@]})) && [[ ! " ${wanted[*]} " =~ " $target " ]]; then continue; fi
  name=${target%_fuzz}
  corpus=build-fuzz/corpus/$name crashes=fuzz/crashes/$name log=build-fuzz/fuzz-logs/$name.log
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  echo "== fuzzing $name for ${seconds}s (log: $log)"
  if "$program" -max_total_time="$seconds" -print_final_stats=1 -dict="$dict" \
    -artifact_prefix="$crashes/" "$corpus" "$seeds" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || tail -1 "$log"
  else
    failed+=("$name")
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 || true
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
  ran=$((ran + 1))
done <build-fuzz/fuzz_targets.txt

((ran)) || { echo "no fuzz target named: $*" >&2; exit 2; }
if ((${#failed[@]})); then
  echo "Crashes in: ${failed[*]}; reproducers in fuzz/crashes/" >&2
  exit 1
fi
echo "No crash in $ran target(s)."
