#!/usr/bin/env bash
# Runs one fuzz target (a libFuzzer program) in one of three ways:
#   run_fuzz_target.sh regressions BINARY WORK CORPUS REGRESSIONS [flag...]
#       every file of the two folders, once
#   run_fuzz_target.sh runs=N BINARY WORK CORPUS REGRESSIONS [flag...]
#       N inputs, starting from a temporary copy of the two folders
#   run_fuzz_target.sh seconds=S BINARY WORK CORPUS REGRESSIONS [flag...]
#       S seconds, on WORK/corpus, which is kept and grows from run to run
# The folders in the tree are never written. An input that breaks the target
# is saved in WORK/findings/; flags are libFuzzer's.
set -euo pipefail
mode=$1 binary=$2 work=$3 corpus=$4 regressions=$5
shift 5
mkdir -p "$work/findings"
flags=(-artifact_prefix="$work/findings/" -timeout=60 "$@")

inputs=()
for dir in "$corpus" "$regressions"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' file; do
        inputs+=("$file")
    done < <(find "$dir" -type f -print0 | sort -z)
done
if [ ${#inputs[@]} -eq 0 ]; then
    echo "no inputs: $corpus and $regressions hold no file" >&2
    exit 1
fi

# Copies the inputs into a folder, each under a name of its own.
copy_inputs() {
    local i=0 file
    for file in "${inputs[@]}"; do
        cp "$file" "$1/seed-$i-$(basename "$file")"
        i=$((i + 1))
    done
}

case $mode in
    regressions)
        exec "$binary" "${flags[@]}" "${inputs[@]}"
        ;;
    runs=*)
        copy=$(mktemp -d)
        trap 'rm -rf "$copy"' EXIT
        copy_inputs "$copy"
        "$binary" "${flags[@]}" -runs="${mode#runs=}" -print_final_stats=1 "$copy"
        ;;
    seconds=*)
        mkdir -p "$work/corpus"
        copy_inputs "$work/corpus"
        status=0
        "$binary" "${flags[@]}" -max_total_time="${mode#seconds=}" -print_final_stats=1 \
            "$work/corpus" || status=$?
        if [ $status != 0 ]; then
            echo "FOUND: see $work/findings/ (reproduce: $binary <file>)" >&2
        fi
        exit $status
        ;;
    *)
        echo "unknown mode $mode" >&2
        exit 2
        ;;
esac
