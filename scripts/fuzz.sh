#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one in turn for the given
# number of seconds (default 60), starting from the committed seeds in fuzz/corpus/<target>/.
# New inputs go to fuzz/corpus-found/<target>/ (not committed); a crash or a difference stops the
# script with the input saved in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCADRELO_BUILD_FUZZ=ON -DCADRELO_BUILD_TESTS=OFF -DCADRELO_BUILD_GUI=OFF \
    -DCADRELO_BUILD_BENCH=OFF >/dev/null
targets=(parse_mac_line generate decrypt workbook)
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

source scripts/lib.sh
use_symbolizer

for target in "${targets[@]}"; do
    found="fuzz/corpus-found/$target"
    artifacts="build-fuzz/artifacts/$target"
    mkdir -p "$found" "$artifacts"
    dict=()
    [[ -f "fuzz/$target.dict" ]] && dict=("-dict=fuzz/$target.dict")
    echo "== fuzz_$target for ${seconds}s"
    "build-fuzz/fuzz/fuzz_$target" "$found" "fuzz/corpus/$target" "${dict[@]}" \
        -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=30 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 2>&1 |
        grep --line-buffered -vE '^#[0-9]+\s+(NEW|REDUCE|pulse)'
done
