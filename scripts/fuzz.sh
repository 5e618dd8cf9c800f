#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer build, build-asan/ (the preset "sanitizers", whose
# libraries scripts/test-sanitizers.sh has then already compiled), and runs each one in turn for
# the given number of seconds (default 60; CI gives each 5), starting from the committed seeds in
# fuzz/corpus/<target>/. New inputs go to fuzz/corpus-found/<target>/ (not committed); a crash or a
# difference stops the script with the input saved in build-asan/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset sanitizers >/dev/null
targets=(parse_mac_line generate decrypt workbook)
cmake --build --preset sanitizers -j2 --target "${targets[@]/#/fuzz_}"

source scripts/lib.sh
use_symbolizer

for target in "${targets[@]}"; do
    found="fuzz/corpus-found/$target"
    artifacts="build-asan/artifacts/$target"
    mkdir -p "$found" "$artifacts"
    dict=()
    [[ -f "fuzz/$target.dict" ]] && dict=("-dict=fuzz/$target.dict")
    echo "== fuzz_$target for ${seconds}s"
    "build-asan/fuzz/fuzz_$target" "$found" "fuzz/corpus/$target" "${dict[@]}" \
        -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=30 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1 |
        grep --line-buffered -vE '^#[0-9]+\s+(NEW|REDUCE|pulse)'
done
