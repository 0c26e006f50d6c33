#!/usr/bin/env bash
# Fuzzes the parsers: builds the targets of fuzz/ with clang 14, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/, then runs one target or every one, each for
# SECONDS (20 unless given), starting from a copy of its seeds in fuzz/corpus/<target>/ so that
# a run never grows the committed corpus. Exits non-zero on any finding, saying where the
# input that shows it was kept (build-fuzz/findings/<target>/).
#
#   scripts/fuzz.sh                 every target, 20 seconds each
#   scripts/fuzz.sh "" 300          every target, 5 minutes each
#   scripts/fuzz.sh csv 60          one target
#   build-fuzz/fuzz_csv INPUT       runs one input again, to see the report or debug it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
only=${1:-}
seconds=${2:-20}
"$root/scripts/setup.sh"

targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name#fuzz_}")
done
if [ -n "$only" ]; then
    if [[ ! " ${targets[*]} " =~ " $only " ]]; then
        echo "Target sconosciuto: $only (ci sono: ${targets[*]})" >&2
        exit 2
    fi
    targets=("$only")
fi

build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBRENZOLA_FUZZ=ON "${launcher[@]}"
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# A stack for every report of the undefined-behaviour sanitizer, not only the first line.
export UBSAN_OPTIONS=print_stacktrace=1
work=$(mktemp -d /tmp/brenzola-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=()
for target in "${targets[@]}"; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    if [ -d "$root/fuzz/corpus/$target" ]; then
        cp -r "$root/fuzz/corpus/$target/." "$corpus/"
    fi
    findings="$build/findings/$target"
    mkdir -p "$findings"
    options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=25 -artifact_prefix="$findings/")
    if [ -f "$root/fuzz/dict/$target.dict" ]; then
        options+=(-dict="$root/fuzz/dict/$target.dict")
    fi
    case "$target" in
        # A workbook is a few KiB zipped; its mutator unpacks, changes and packs it again.
        xlsx) options+=(-max_len=65536) ;;
    esac

    log="$work/$target.log"
    status=0
    "$build/fuzz_$target" "${options[@]}" "$corpus" >"$log" 2>&1 &
    pid=$!
    wait "$pid" || status=$?
    # Targets that read files keep them in /dev/shm under their process number; a target
    # stopped by a finding leaves them behind.
    rm -rf /dev/shm/brenzola-fuzz-*-"$pid" /dev/shm/brenzola-fuzz-*-"$pid".*
    executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$target: ${executions:-?} esecuzioni, nessun problema"
        continue
    fi
    failed+=("$target")
    cp "$log" "$findings/last-run.log"
    echo "fuzz_$target: PROBLEMA dopo ${executions:-?} esecuzioni (uscita $status)"
    grep -E "ERROR|property broken|runtime error|SUMMARY" "$log" | head -n 20 || true
    input=$(sed -n "s/.*Test unit written to //p" "$log" | tail -n 1)
    echo "  input: ${input:-non salvato}"
    echo "  rapporto completo: $findings/last-run.log"
    echo "  per ripeterlo: $build/fuzz_$target ${input:-INPUT}"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Problemi trovati da: ${failed[*]}" >&2
    exit 1
fi
