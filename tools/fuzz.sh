#!/usr/bin/env bash
# Native sanitizer and fuzz builds of the portable code (tests/fuzz), built
# with clang into build/fuzz.
#   tools/fuzz.sh [ctest arguments]        every regression file, and a short
#                                          run of each target (a fixed number
#                                          of inputs)
#   tools/fuzz.sh --long [SECONDS] [NAME...]
#                                          fuzzes each target (or the named
#                                          ones) SECONDS seconds (default 600)
# The long run keeps its corpus in build/fuzz/work/NAME/corpus and saves
# any input that breaks a target in build/fuzz/work/NAME/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZYN_FUZZ_BUILD_DIR:-$root/build/fuzz}

have_fuzzer() {
    command -v clang++-14 >/dev/null && command -v llvm-symbolizer-14 >/dev/null &&
        [ -e "$(clang++-14 -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ]
}
if ! have_fuzzer; then
    if [ "$(id -u)" = 0 ]; then
        "$root/tools/setup-machine.sh"
    else
        sudo "$root/tools/setup-machine.sh"
    fi
fi

# ZYN_FUZZ_DEPS_DIRS: prefixes of natively built, sanitized dependencies
# (';'-separated) for targets that link them; by default the audio libraries,
# built (once, then cached) from the sources and patches of the plug-in's own.
if [ -z "${ZYN_FUZZ_DEPS_DIRS:-}" ]; then
    ZYN_FUZZ_DEPS_DIRS=$("$root/tools/build-deps.sh" --fuzz | tail -n1)
fi
cmake -S "$root/tests/fuzz" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    ${ZYN_FUZZ_DEPS_DIRS:+"-DZYN_FUZZ_DEPS_DIRS=$ZYN_FUZZ_DEPS_DIRS"} >/dev/null
cmake --build "$build" -j "${ZYN_JOBS:-$(nproc)}"

if [ "${1:-}" != --long ]; then
    cd "$build"
    exec ctest --output-on-failure -j "${ZYN_TEST_JOBS:-2}" "$@"
fi

shift
seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
while IFS= read -r line; do
    export "${line?}"
done < "$build/fuzz_environment"

failed=()
while IFS=$'\t' read -r name binary work corpus regressions options; do
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    echo "== $name: $seconds s"
    # shellcheck disable=SC2086 # the options are separate flags
    bash "$root/tests/fuzz/run_fuzz_target.sh" "seconds=$seconds" "$binary" "$work" \
        "$corpus" "$regressions" $options || failed+=("$name")
done < "$build/fuzz_targets.tsv"

if [ ${#failed[@]} -gt 0 ]; then
    echo "findings in: ${failed[*]} (inputs in $build/work/NAME/findings; add each, once" \
         "mended, to the target's regressions folder)" >&2
    exit 1
fi
echo "no findings"
