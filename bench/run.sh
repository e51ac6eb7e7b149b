#!/usr/bin/env bash
# Times spectal on two synthetic DOSCAR files against cp and wc -l on the
# same file, measures its peak memory, and runs the field micro-benchmarks.
# See bench/README.md.
#
#   bench/run.sh            everything
#   bench/run.sh --no-micro without the field micro-benchmarks
#
# Work directory: $SPECTAL_BENCH_DIR, default /tmp/spectal-bench. The DOSCAR
# files are generated once and reused while their size is right.
set -euo pipefail

micro=1
for arg in "$@"; do
  case $arg in
    --no-micro) micro=0 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
work=${SPECTAL_BENCH_DIR:-/tmp/spectal-bench}

# ---------------------------------------------------------------- tools
# Installed when missing and run as root with apt-get; otherwise the
# apt-get command is printed and the script stops.
source "$root/misc/packages.sh"
require g++ cmake ninja-build libbenchmark-dev hyperfine time

# ---------------------------------------------------------------- build
echo "building (release preset)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! (cd "$root" && cmake --preset release && cmake --build --preset release) >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the release build failed" >&2
  exit 1
fi
bin=$root/build/release
spectal=$bin/splitter/spectal
gen=$bin/bench/doscargen
micro_bin=$bin/bench/fields_bench

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# ---------------------------------------------------------------- one case
# bench_case NAME NATOM NEDOS NTCOL NPCOL WARMUP RUNS
targets=()
bench_case() {
  local name=$1 natom=$2 nedos=$3 ntcol=$4 npcol=$5 warmup=$6 runs=$7
  local dir=$work/$name
  mkdir -p "$dir"
  cd "$dir"

  local want
  want=$("$gen" --size "$natom" "$nedos" "$ntcol" "$npcol")
  if [[ ! -f DOSCAR || $(stat -c %s DOSCAR) != "$want" ]]; then
    echo "generating $dir/DOSCAR ($(mib "$want") MiB)"
    "$gen" "$natom" "$nedos" "$ntcol" "$npcol" DOSCAR.part
    mv DOSCAR.part DOSCAR
  fi
  rm -f iLDOS* iDOS iSUMDOS copy

  # Untimed check, which also warms the page cache: without the Fermi shift
  # spectal must write back the rows it read, byte for byte.
  "$spectal" -fp 1 >/dev/null
  "$spectal" -ft >/dev/null
  if ! sed -n "$((8 + nedos)),$((7 + 2 * nedos))p" DOSCAR | cmp -s - iLDOS001 ||
    ! sed -n "7,$((6 + nedos))p" DOSCAR | cmp -s - iDOS; then
    echo "WARNING: $name: spectal's tables differ from the rows of DOSCAR" >&2
  fi
  rm -f iLDOS* iDOS

  local s q
  s=$(printf %q "$spectal")
  # name | command | what to remove before each run (untimed). hyperfine
  # runs them without a shell (-N), so that even the runs of a few
  # milliseconds are timed exactly: no globs there.
  local ldos="find . -maxdepth 1 -name 'iLDOS*' -delete"
  local cmds=(
    "spectal -fa|$s -fa|$ldos"
    "spectal -fp 1|$s -fp 1|$ldos"
    "spectal -ft|$s -ft|rm -f iDOS"
    "spectal -fs1 1 $natom|$s -fs1 1 $natom|rm -f iSUMDOS"
    "cp DOSCAR copy|cp DOSCAR copy|rm -f copy"
    "wc -l DOSCAR|wc -l DOSCAR|true"
  )
  local args=() c label cmd prep
  for c in "${cmds[@]}"; do
    IFS='|' read -r label cmd prep <<<"$c"
    args+=(--command-name "$label" --prepare "$prep" "$cmd")
  done

  echo "timing $name: ${#cmds[@]} commands, $warmup warm-up + $runs runs each"
  hyperfine -N --warmup "$warmup" --runs "$runs" --style basic \
    --export-csv times.csv "${args[@]}" >hyperfine.txt 2>&1 || {
    cat hyperfine.txt >&2
    echo "run.sh: hyperfine failed in $dir" >&2
    exit 1
  }

  # Peak memory, one run each, outputs removed first as above.
  : >rss.txt
  for c in "${cmds[@]}"; do
    IFS='|' read -r label cmd prep <<<"$c"
    bash -c "$prep"
    bash -c "/usr/bin/time -v -o time.txt $cmd >/dev/null"
    q=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
    printf '%s,%s\n' "$label" "$q" >>rss.txt
  done
  rm -f iLDOS* iDOS iSUMDOS copy time.txt

  local bound=$((natom * nedos * (1 + npcol) * 8 + nedos * (1 + npcol) * 8 + 16 * 1048576))
  echo
  echo "== $name: $natom atoms, NEDOS $nedos, NTCOL $ntcol, NPCOL $npcol;" \
    "DOSCAR $(mib "$want") MiB; warm page cache, $runs runs; ratios of medians =="
  awk -F, -v bound="$bound" -v case="$name" '
    FNR == 1 && FILENAME ~ /times/ { next }
    FILENAME ~ /rss/ { rss[$1] = $2; next }
    # Medians: on a shared machine one stalled run can move a mean by half.
    { n++; cmd[n] = $1; mean[n] = $2; sd[n] = $3; med[n] = $4
      if ($1 == "cp DOSCAR copy") cp = $4
      if ($1 == "wc -l DOSCAR") wc = $4 }
    END {
      printf "%-20s %10s %18s %8s %8s %11s  %s\n", "command", "median (s)", "mean (s)", "x cp", "x wc -l", "RSS (MiB)", "memory"
      for (i = 1; i <= n; i++) {
        r = rss[cmd[i]] * 1024
        mem = cmd[i] ~ /^spectal/ ? (r <= bound ? "within" : "OVER") : "-"
        printf "%-20s %10.4f %8.4f ± %7.4f %8.2f %8.2f %11.1f  %s\n", cmd[i], med[i], mean[i], sd[i],
          med[i] / cp, med[i] / wc, r / 1048576, mem
        if (cmd[i] ~ /^spectal/ && r > bound) over++
        if (cmd[i] == "spectal -fa") fa = med[i] / cp
        if (cmd[i] == "spectal -fp 1") fp = med[i] / wc
      }
      printf "memory bound: tables %.1f MiB + 16 MiB = %.1f MiB\n", (bound - 16777216) / 1048576, bound / 1048576
      printf "target|%s|spectal -fa at most 4 x cp DOSCAR copy|%.2f x|%s\n", case, fa, fa <= 4 ? "met" : "MISSED" > "targets.txt"
      printf "target|%s|spectal -fp 1 at most 4 x wc -l DOSCAR|%.2f x|%s\n", case, fp, fp <= 4 ? "met" : "MISSED" > "targets.txt"
      printf "target|%s|peak memory at most tables + 16 MiB|%d over|%s\n", case, over, over ? "MISSED" : "met" > "targets.txt"
    }' times.csv rss.txt
  echo "(hyperfine's report: $dir/hyperfine.txt)"
  mapfile -t -O "${#targets[@]}" targets <targets.txt
  cd "$root"
}

bench_case large 200 3001 4 32 3 10
bench_case medium 64 2001 2 9 2 20

echo
echo "== targets (large case) =="
for t in "${targets[@]}"; do
  IFS='|' read -r _ name what value verdict <<<"$t"
  [[ $name == large ]] && printf '%-42s %10s  %s\n' "$what" "$value" "$verdict"
done

if ((micro)); then
  echo
  echo "== field micro-benchmarks (Time = ns per field; rows: per_field) =="
  "$micro_bin" --benchmark_min_time=0.3
fi
