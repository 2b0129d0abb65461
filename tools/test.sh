#!/bin/sh
# Builds marq and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs missing build
# dependencies first. Exits non-zero when any test fails.
set -eu
cd "$(dirname "$0")/.."
sh tools/setup-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMARQ_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
echo "test.sh: all tests passed"
