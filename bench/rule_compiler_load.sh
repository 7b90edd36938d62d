#!/usr/bin/env bash
# Compile time of 1,000 and 10,000 rules next to the time iptables-restore and ip6tables-restore
# take to load the same rule sets. Builds an optimised tree without sanitizers into build-bench/
# and loads the rule sets in a sandbox (private network namespace), never in the host's kernel.
#   bench/rule_compiler_load.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"

if [[ -z "${PW_CALLS_LOG:-}" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPW_SANITIZE=OFF >/dev/null
  cmake --build "$build" --target rule_compiler_benchmark >/dev/null
  "$build/bench/rule_compiler_benchmark" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  exec "$root/tests/sandbox/run" --build "$build" --no-db -- "$0"
fi

# Inside the sandbox: write the same rule sets, then time each load.
work=$(mktemp -d)
"$build/bench/rule_compiler_benchmark" --write-restore "$work"
for count in 1000 10000; do
  for family in ipv4 ipv6; do
    tool=iptables-restore
    [[ $family == ipv6 ]] && tool=ip6tables-restore
    file="$work/rules-$count.$family"
    start=$(date +%s.%N)
    "$tool" <"$file"
    end=$(date +%s.%N)
    printf '%-18s %6d rules %8d lines  load %8.3f s\n' "$tool" "$count" "$(wc -l <"$file")" \
      "$(echo "$end - $start" | bc)"
  done
done
