#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, with clang into build/fuzz) and runs one for a while from
# its seed corpus: tools/fuzz.sh NAME SECONDS, or tools/fuzz.sh all SECONDS for every target.
# NAME is the target without "Fuzz" (QueryString) or with it. A crash, a sanitizer report or
# a timeout exits non-zero; the report and the reproducer's path and bytes are in the output
# and the reproducer stays in build/fuzz/crashes/NAME.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:-}"; seconds="${2:-60}"
if [ -z "$name" ] || ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 NAME|all SECONDS" >&2; exit 2
fi
build="$root/build/fuzz"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null \
  && cmake --build "$build" >/dev/null || { echo "fuzz: build failed"; cmake --build "$build"; exit 1; }

if [ "$name" = all ]; then
  mapfile -t names < <(cd "$root/fuzz" && ls *Fuzz.cpp | sed 's/Fuzz\.cpp$//')
else
  names=("${name%Fuzz}")
fi

failed=0
for n in "${names[@]}"; do
  exe="$build/${n}Fuzz"
  corpus="$root/fuzz/corpus/$n"
  [ -x "$exe" ] && [ -d "$corpus" ] || { echo "fuzz: no target or corpus for $n"; failed=$((failed + 1)); continue; }
  # New inputs go to a scratch folder: the corpus in the tree stays as committed.
  work="$build/corpus/$n"; crashes="$build/crashes/$n"
  rm -rf "$crashes"; mkdir -p "$work" "$crashes"
  echo "=== fuzz: $n for ${seconds}s"
  log="$build/$n.log"
  if (cd "$crashes" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
      "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$corpus") >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$log" | tr '\n' ' '; echo
  else
    failed=$((failed + 1))
    echo "fuzz: $n FAILED"
    sed -n '/^==[0-9]*==ERROR\|runtime error\|^INFO: Running\|deadly signal\|ALARM/,$p' "$log" | tail -80
    for f in "$crashes"/*; do
      [ -f "$f" ] || continue
      echo "fuzz: reproducer $f (base64):"; base64 -w 76 "$f"
    done
  fi
done
[ "$failed" -eq 0 ]
