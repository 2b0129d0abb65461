#!/bin/sh
# Installs what building marq needs, when it is missing: a C++20 compiler,
# CMake and make, from the machine's Debian packages. With --tests also
# GoogleTest/GoogleMock and what the tests run (dpkg-dev for
# dpkg-shlibdeps, file; strace for the test that counts the program's file
# system calls), for tools/test.sh; with --fuzz clang and its
# libFuzzer runtime, for tools/fuzz.sh; with --bench Google Benchmark,
# pkg-config and libvterm (the second reference of the interpreter's
# benchmark) and node and npm for the first (xterm.js, installed with npm
# as HACKING.md says), and the tests' libraries, which the benchmark build
# builds too.
set -eu
tests=no
fuzz=no
bench=no
for arg in "$@"; do
    case $arg in
        -h|--help)
            echo "usage: sh tools/setup-deps.sh [--tests] [--fuzz] [--bench]"
            echo "Installs with apt-get what building marq needs (g++, cmake, make), when it is missing;"
            echo "with --tests also GoogleTest, GoogleMock, dpkg-dev and file, for the tests;"
            echo "with --fuzz also clang and its libFuzzer runtime;"
            echo "with --bench also Google Benchmark, pkg-config, libvterm, node and npm, and the tests' libraries."
            exit 0 ;;
        --tests) tests=yes ;;
        --fuzz) fuzz=yes ;;
        --bench) bench=yes; tests=yes ;;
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
    [ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
    command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
    [ -f /usr/include/vterm.h ] || missing="$missing libvterm-dev"
    command -v node >/dev/null 2>&1 || missing="$missing nodejs"
    command -v npm >/dev/null 2>&1 || missing="$missing npm"
fi
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
if [ "$tests" = yes ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
    [ -f /usr/include/gmock/gmock.h ] || missing="$missing libgmock-dev"
    command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
    command -v file >/dev/null 2>&1 || missing="$missing file"
    # The end-to-end test that counts the program's file system calls runs
    # it under strace (and is skipped without it).
    command -v strace >/dev/null 2>&1 || missing="$missing strace"
fi

if [ -n "$missing" ]; then
    echo "setup-deps: installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
