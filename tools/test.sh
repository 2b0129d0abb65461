#!/bin/sh
# Builds marq and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs missing build
# dependencies first. Exits non-zero when any test fails.
#
#   sh tools/test.sh     builds in build-test/ and build-sanitize/
#
# Its build folders are its own: the README's Release build in build/ and
# the demo's in build-demo/ are left alone.
set -eu
usage="usage: sh tools/test.sh
Builds marq in build-test/ (RelWithDebInfo) and build-sanitize/ (Debug with
AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both.
  -h, --help   this text
Environment: MARQ_JOBS (compile and test jobs; the cores up to 8 by default)."
for arg in "$@"; do
    case $arg in
        -h|--help) echo "$usage"; exit 0 ;;
        *) echo "test.sh: unknown option $arg" >&2; echo "$usage" >&2; exit 2 ;;
    esac
done
# The number of compile and test jobs: MARQ_JOBS when set (on a machine
# shared with others), else the cores up to 8.
case ${MARQ_JOBS:-} in
    '') jobs=$(nproc 2>/dev/null || echo 2)
        [ "$jobs" -gt 8 ] && jobs=8 ;;
    *[!0-9]*|0*) echo "test.sh: MARQ_JOBS takes a number of jobs from 1 up ($MARQ_JOBS)" >&2; exit 2 ;;
    *) jobs=$MARQ_JOBS ;;
esac
cd "$(dirname "$0")/.."
sh tools/setup-deps.sh --tests

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMARQ_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
echo "test.sh: all tests passed"
