#!/usr/bin/env bash
# make fuzz: builds every fuzz target with clang and libFuzzer (ASan and UBSan,
# undefined behaviour fatal) and runs each for FUZZ_SECONDS, side by side on
# the machine's cores. Prints per target the inputs run, the coverage reached
# and the findings (crash, hang, leak or sanitizer report), and fails when
# there is one.
#   run-fuzz.sh [build folder]      FUZZ_SECONDS (default 60), FUZZ_JOBS (default: cores)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build/fuzz}")
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}

# clang with the libFuzzer runtime: a one-line target must link.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "== installing clang and the libFuzzer runtime"
  if [ "$(id -u)" != 0 ]; then echo "run-fuzz: clang is missing and this is not root" >&2; exit 1; fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

echo "== building the fuzz targets in $build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBR_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all >"$build/fuzz-build.log" 2>&1 || {
  tail -40 "$build/fuzz-build.log"; exit 1; }

targets=$(cd "$build/bin" && ls fuzz_* | sed 's/^fuzz_//')
runs="$build/fuzz-runs"
rm -rf "$runs"
echo "== running $(echo $targets | wc -w) targets for ${seconds}s each, $jobs at a time"
for t in $targets; do
  mkdir -p "$runs/$t/findings" "$build/corpus/$t"
  echo "$t"
done | xargs -P "$jobs" -I{} bash -c '
  t={}; dir="'"$runs"'/$t"
  # The corpus grows from run to run; the seeds and the fixed faults join it each time.
  "'"$build"'/bin/fuzz_$t" -max_total_time='"$seconds"' -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    "'"$build"'/corpus/$t" "'"$build"'/fuzz-seeds/$t" $(ls -d "'"$here"'/fuzz/regressions/$t" 2>/dev/null) \
    >"$dir/log" 2>&1 || echo $? >"$dir/failed"'

printf '\n%-16s %12s %8s %8s %8s  %s\n' target inputs cov ft corpus findings
status=0
for t in $targets; do
  log="$runs/$t/log"
  inputs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || true)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  findings=$(find "$runs/$t/findings" -type f | wc -l)
  note=$findings
  if [ "$findings" != 0 ] || [ -f "$runs/$t/failed" ]; then
    status=1
    note="$findings: $(grep -m1 -E 'FUZZ FINDING|runtime error|ERROR: ' "$log" || echo "exit $(cat "$runs/$t/failed" 2>/dev/null)")"
  fi
  printf '%-16s %12s %8s %8s %8s  %s\n' "$t" "${inputs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$note"
done
echo "logs and findings: $runs"
exit $status
