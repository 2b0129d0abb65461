#!/bin/sh
# Installs what building and testing marq needs, when it is missing:
# a C++20 compiler, CMake, GoogleTest/GoogleMock, Google Benchmark and
# strace, all from the machine's Debian packages. With --fuzz also clang and its
# libFuzzer runtime, for tools/fuzz.sh; with --bench also pkg-config and
# libvterm, the second reference of the interpreter's benchmark, and node
# and npm for the first (xterm.js, installed with npm as README.md says).
set -eu
fuzz=no
bench=no
for arg in "$@"; do
    case $arg in
        -h|--help)
            echo "usage: sh tools/setup-deps.sh [--fuzz] [--bench]"
            echo "Installs with apt-get what building and testing marq needs, when it is missing;"
            echo "with --fuzz also clang and its libFuzzer runtime;"
            echo "with --bench also pkg-config, libvterm, node and npm for the benchmarks' references."
            exit 0 ;;
        --fuzz) fuzz=yes ;;
        --bench) bench=yes ;;
        *) echo "setup-deps.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

missing=""
if [ "$fuzz" = yes ]; then
    command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
    if ! command -v clang++ >/dev/null 2>&1 ||
        [ ! -f "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]; then
        missing="$missing libclang-rt-dev"
    fi
fi
if [ "$bench" = yes ]; then
    command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
    [ -f /usr/include/vterm.h ] || missing="$missing libvterm-dev"
    command -v node >/dev/null 2>&1 || missing="$missing nodejs"
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
# The end-to-end test that counts the program's file system calls runs it
# under strace (and is skipped without it).
command -v strace >/dev/null 2>&1 || missing="$missing strace"

if [ -n "$missing" ]; then
    echo "setup-deps: installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
