#!/usr/bin/env bash
# The planner's guard (bench/plan_guard.cpp: 100 debts over 360 months) of this build beside
# the same benchmarks built against an older commit, in turns in one run, with the medians
# and their ratio.
#
#   bench/plan_baseline.sh [COMMIT] [BUILD_DIR] [ROUNDS]
#
# The older commit is checked out in a git worktree beside the build (BUILD_DIR/plan-baseline-
# COMMIT) and built there once; the guard's source is always today's. The default, ce25ef2,
# is the last commit with a second way of working out a month (eight debts at a time, on
# processors with AVX-512 IFMA): the guard turns it off there, so both run one debt at a time.
# With DEVHOST=1 the worktree's tallowin-devhost is built too, for
#   TALLOWIN_DEVHOST_BASELINE=BUILD_DIR/plan-baseline-COMMIT/build/tallowin-devhost
# in bench/page/plan_slider.mjs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-ce25ef2}
build=$(cd "${2:-$root/build}" && pwd)
rounds=${3:-9}
bench=$build/bench/plan_bench
[ -x "$bench" ] || { echo "missing $bench: build it first" >&2; exit 1; }

tree=$build/plan-baseline-$commit
if [ ! -d "$tree" ]; then
  git -C "$root" worktree add --detach "$tree" "$commit" >/dev/null
fi
# The guard as a target of the older tree, from today's source.
if ! grep -q plan_guard_today "$tree/bench/CMakeLists.txt"; then
  extra=()
  if grep -q AllowVectorMonths "$tree/backend/plan/simulation.hpp"; then
    cat >"$tree/bench/one_by_one.cpp" <<'EOF'
#include "backend/plan/simulation.hpp"
namespace {
const bool kOneByOne = (plan::AllowVectorMonths(false), true);
}
EOF
    extra=(one_by_one.cpp)
  fi
  cat >>"$tree/bench/CMakeLists.txt" <<EOF

add_executable(plan_guard_today $root/bench/plan_guard.cpp ${extra[*]})
target_link_libraries(plan_guard_today PRIVATE tallowin::plan benchmark::benchmark benchmark::benchmark_main)
EOF
fi
if [ ! -f "$tree/build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$tree" -B "$tree/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(--target plan_guard_today)
if [ -n "${DEVHOST:-}" ]; then
  # The page's packages are the same as this tree's.
  [ -e "$tree/frontend/node_modules" ] || ln -s "$root/frontend/node_modules" "$tree/frontend/node_modules"
  targets+=(--target tallowin-devhost)
fi
cmake --build "$tree/build" --parallel "${PARALLEL:-6}" "${targets[@]}" >/dev/null
older=$tree/build/bench/plan_guard_today

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # name binary
  "$2" --benchmark_filter=Guard --benchmark_format=csv 2>/dev/null |
    awk -F, -v who="$1" '/^"BM_/ { gsub(/"/, "", $1); print who, $1, $3, $5 }' >>"$work/times"
}
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then run today "$bench"; run "$commit" "$older"; else run "$commit" "$older"; run today "$bench"; fi
done

median() {  # who benchmark
  awk -v who="$1" -v name="$2" '$1 == who && $2 == name { print $3 }' "$work/times" | sort -g |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-34s %12s %12s %8s\n' "" "today" "$commit" "ratio"
for name in $(awk '{ print $2 }' "$work/times" | sort -u); do
  unit=$(awk -v name="$name" '$2 == name { print $4; exit }' "$work/times")
  new=$(median today "$name")
  old=$(median "$commit" "$name")
  awk -v n="$name" -v a="$new" -v b="$old" -v u="$unit" 'BEGIN { printf "%-34s %9.0f %-2s %9.0f %-2s %8.2f\n", n, a, u, b, u, a / b }'
done
echo "medians of $rounds rounds, taken in turns (ratio: today / $commit; the guard: at most 1.30)"
