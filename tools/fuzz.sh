#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a number of seconds.
#
#   sh tools/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 5); TARGETs among console_emulator,
# code_reader, language_text, control_file, tag_store, caller_line,
# tag_tool (default all). The committed seeds in fuzz/corpus/<target> stay
# as they are; what a run learns is kept in build-fuzz/corpus/<target> for
# the next run, and a crashing input is written to build-fuzz/artifacts/.
# Exits non-zero when a target found a fault.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup-deps.sh --fuzz

seconds=${1:-5}
[ $# -gt 0 ] && shift
targets=${*:-"console_emulator code_reader language_text control_file tag_store caller_line tag_tool"}

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6

cmake -S . -B build-fuzz -DMARQ_FUZZ=ON -DMARQ_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"

mkdir -p build-fuzz/artifacts
for t in $targets; do
    mkdir -p "build-fuzz/corpus/$t"
    rm -rf build-fuzz/tmp && mkdir -p build-fuzz/tmp
    echo "fuzz.sh: $t for ${seconds}s"
    TMPDIR="$PWD/build-fuzz/tmp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -dict="fuzz/dict/$t.dict" -artifact_prefix="build-fuzz/artifacts/$t-" \
        "build-fuzz/corpus/$t" "fuzz/corpus/$t" 2>"build-fuzz/$t.log" || {
        tail -n 60 "build-fuzz/$t.log"
        echo "fuzz.sh: $t found a fault; the input is in build-fuzz/artifacts/ (log: build-fuzz/$t.log)"
        exit 1
    }
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "build-fuzz/$t.log" || true
done
rm -rf build-fuzz/tmp
echo "fuzz.sh: no faults found"
