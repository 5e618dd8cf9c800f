#!/usr/bin/env bash
# Builds the command line, its libraries and their tests (not the window: its tests run in the plain
# build and under Wine) and the libFuzzer targets (scripts/fuzz.sh runs them) with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (the preset "sanitizers") and
# runs the test suite there: any memory error, leak or undefined behaviour fails the test that hits
# it. No benchmarks, and no packages (scripts/test.sh checks those). The cases that kill the
# program in the middle of replacing files (KilledReplace) run in scripts/test.sh alone: the
# sanitizers see nothing of a process killed, and they take long.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers -j2

source scripts/lib.sh
use_symbolizer
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each test program runs whole (the preset's CADRELO_TESTS_WHOLE_PROGRAMS): a sanitized process
# per case costs more than the cases. The kill cases end in a process the sanitizers cannot report
# on, and the round trips through LibreOffice Calc, the typing into it and the reading held to it
# cost its start-up four times over: the plain build runs them.
export GTEST_FILTER='-*KilledReplace*'
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j2 \
    --exclude-regex '^Calc(RoundTrip|Typing|Reading)$'
