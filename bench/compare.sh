#!/usr/bin/env bash
# Runs the same jobs on the same generated files through lstore and through
# the peers that are installed, side by side in one run, and prints per job
# and size the median of the runs after a warm-up, min, max, peak RSS and
# each tool's ratio to lstore, with the floor (one thread reading the file
# and counting TABs and line ends) as the hardware limit. The floor is timed
# before and after each size's jobs; the ratios use the faster median. A
# SAVE starts from a fresh copy of the file, flushed before the timed run.
#
# Jobs: LOAD   read the whole file into memory as strings (lstore count FILE)
#       SCAN   load and read every field of every record (lstore show --format tsv)
#       FILTER load and count the records whose city is Rome (lstore count --filter)
#       SAVE   load, change one record, write the file back (lstore shell)
#
#   bench/compare.sh [--install] [--build DIR] [--sizes "10000 100000 1000000"]
#                    [--runs N] [--jobs "LOAD SCAN FILTER SAVE"] [--tools "..."]
#
# --install  installs the peers first: Debian's python3-pandas, sqlite3,
#            miller and time, and DuckDB's @duckdb/node-api from npm into
#            DIR/bench/compare/node (never into the source tree).
# --build    the Release build folder holding bin/lstore and bin/lst_floor
#            (default: build-release; configured and built when missing).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-release
SIZES="10000 100000 1000000"
RUNS=5
JOBS="LOAD SCAN FILTER SAVE"
TOOLS="lstore duckdb sqlite3 pandas pycsv miller"
INSTALL=0
while [ $# -gt 0 ]; do
  case $1 in
    --install) INSTALL=1 ;;
    --build) BUILD=$(realpath -m "$2"); shift ;;
    --sizes) SIZES=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --jobs) JOBS=$2; shift ;;
    --tools) TOOLS=$2; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ "$RUNS" -ge 1 ] || { echo "compare.sh: --runs must be at least 1" >&2; exit 2; }

WORK=$BUILD/bench/compare
NODE_DIR=$WORK/node
mkdir -p "$WORK"

if [ "$INSTALL" = 1 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo apt-get install -y python3-pandas sqlite3 miller time nodejs npm
  mkdir -p "$NODE_DIR"
  (cd "$NODE_DIR" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install @duckdb/node-api)
fi

LSTORE=$BUILD/bin/lstore
FLOOR=$BUILD/bin/lst_floor
if [ ! -x "$LSTORE" ] || [ ! -x "$FLOOR" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    $(command -v ninja >/dev/null && echo -G Ninja) >/dev/null
  cmake --build "$BUILD" --target lstore lstpkg40 floor
fi
[ -x /usr/bin/time ] || { echo "compare.sh: /usr/bin/time is missing (Debian's time; --install)" >&2; exit 1; }

# The Python that has pandas (Debian's), and the one for the csv module.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)

have() {
  case $1 in
    lstore) [ -x "$LSTORE" ] && "$LSTORE" count "$WORK/probe.tsv" >/dev/null 2>&1 ;;
    duckdb) [ -d "$NODE_DIR/node_modules/@duckdb/node-api" ] && command -v node >/dev/null ;;
    sqlite3) command -v sqlite3 >/dev/null ;;
    pandas) "$PY" -c 'import pandas' 2>/dev/null ;;
    pycsv) "$PY" -c 'import csv' 2>/dev/null ;;
    miller) command -v mlr >/dev/null ;;
    *) echo "compare.sh: unknown tool $1 (lstore duckdb sqlite3 pandas pycsv miller)" >&2; return 1 ;;
  esac
}

# --- the peers' programs -----------------------------------------------------
cat >"$WORK/pandas_job.py" <<'EOF'
import sys
import pandas as pd
job, path, out = sys.argv[1], sys.argv[2], sys.argv[3]
df = pd.read_csv(path, sep="\t", dtype=str, keep_default_na=False, quoting=3)
if job == "SCAN":
    n = 0
    for row in df.itertuples(index=False):
        for v in row:
            n += len(v)
elif job == "FILTER":
    print(int((df["city"] == "Rome").sum()))
elif job == "SAVE":
    df.iat[len(df) // 2 - 1, 2] = "Paris"
    df.to_csv(out, sep="\t", index=False, lineterminator="\r\n", quoting=3)
EOF
cat >"$WORK/csv_job.py" <<'EOF'
import csv, sys
job, path, out = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline="", encoding="latin-1") as f:
    rows = list(csv.reader(f, delimiter="\t"))
if job == "SCAN":
    n = 0
    for row in rows:
        for v in row:
            n += len(v)
elif job == "FILTER":
    print(sum(1 for r in rows[1:] if r[2] == "Rome"))
elif job == "SAVE":
    rows[len(rows) // 2][2] = "Paris"
    with open(out, "w", newline="", encoding="latin-1") as f:
        csv.writer(f, delimiter="\t", lineterminator="\r\n").writerows(rows)
EOF
cat >"$WORK/duckdb_job.js" <<'EOF'
const { DuckDBInstance } = require('@duckdb/node-api');
(async () => {
  const [job, path, out] = process.argv.slice(2);
  const db = await DuckDBInstance.create(':memory:');
  const con = await db.connect();
  const q = (s) => s.replace(/'/g, "''");
  await con.run(`CREATE TABLE t AS SELECT * FROM read_csv('${q(path)}', delim='\t', header=true, all_varchar=true, quote='')`);
  if (job === 'SCAN') {
    const reader = await con.runAndReadAll('SELECT * FROM t');
    let n = 0;
    for (const row of reader.getRows()) for (const v of row) n += v === null ? 0 : v.length;
  } else if (job === 'FILTER') {
    const r = await con.runAndReadAll("SELECT count(*) FROM t WHERE city = 'Rome'");
    console.log(String(r.getRows()[0][0]));
  } else if (job === 'SAVE') {
    await con.run("UPDATE t SET city = 'Paris' WHERE rowid = (SELECT count(*) FROM t) // 2 - 1");
    await con.run(`COPY t TO '${q(out)}' (DELIMITER '\t', HEADER, QUOTE '')`);
  }
})();
EOF

# The command line of one job of one tool on FILE (SAVE works on FILE, a copy).
command_of() {
  local tool=$1 job=$2 file=$3 records=$4
  case $tool in
    floor) echo "$FLOOR '$file'" ;;
    lstore)
      case $job in
        LOAD) echo "'$LSTORE' count '$file'" ;;
        SCAN) echo "'$LSTORE' show '$file' --format tsv" ;;
        FILTER) echo "'$LSTORE' count '$file' --filter \"city = 'Rome'\"" ;;
        SAVE) echo "printf 'recno $((records / 2))\\nedit\\nset city Paris\\npost\\n' | '$LSTORE' shell '$file'" ;;
      esac ;;
    duckdb) echo "NODE_PATH='$NODE_DIR/node_modules' node '$WORK/duckdb_job.js' $job '$file' '$file.out'" ;;
    pandas) echo "'$PY' '$WORK/pandas_job.py' $job '$file' '$file.out'" ;;
    pycsv) echo "'$PY' '$WORK/csv_job.py' $job '$file' '$file.out'" ;;
    sqlite3)
      case $job in
        LOAD) echo "sqlite3 :memory: -cmd '.mode tabs' -cmd \".import '$file' t\" 'SELECT count(*) FROM t'" ;;
        SCAN) echo "sqlite3 :memory: -cmd '.mode tabs' -cmd \".import '$file' t\" 'SELECT * FROM t'" ;;
        FILTER) echo "sqlite3 :memory: -cmd '.mode tabs' -cmd \".import '$file' t\" \"SELECT count(*) FROM t WHERE city = 'Rome'\"" ;;
        SAVE) echo "sqlite3 :memory: -cmd '.mode tabs' -cmd \".import '$file' t\" -cmd \"UPDATE t SET city = 'Paris' WHERE rowid = $((records / 2))\" -cmd '.headers on' -cmd \".once '$file.out'\" 'SELECT * FROM t'" ;;
      esac ;;
    miller)
      case $job in
        LOAD) echo "mlr --tsv tac then nothing '$file'" ;;
        SCAN) echo "mlr --tsv cat '$file'" ;;
        FILTER) echo "mlr --itsv --ojson filter '\$city == \"Rome\"' then count '$file'" ;;
        SAVE) echo "mlr --tsv put 'NR == $((records / 2)) {\$city = \"Paris\"}' '$file' > '$file.out'" ;;
      esac ;;
  esac
}

# Runs a command once: prints "<seconds> <peak RSS KiB>"; fails when it fails.
run_once() {
  local cmd=$1 t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -f %M -o "$WORK/rss" bash -c "$cmd" >/dev/null 2>"$WORK/err"; then
    return 1
  fi
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(tail -n 1 "$WORK/rss")"
}

# median min max (microseconds) of the numbers on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d %d %d\n", m, v[1], v[NR] }'
}

# Times the floor: appends the runs (microseconds, one a line; the warm-up
# left out) to FLOOR_TIMES.
measure_floor() {
  local file=$1 cmd line i
  cmd=$(command_of floor LOAD "$file" 0)
  for i in $(seq 0 "$RUNS"); do
    line=$(run_once "$cmd") || { echo "compare.sh: the floor program failed" >&2; exit 1; }
    [ "$i" = 0 ] || FLOOR_TIMES+="${line% *}"$'\n'
  done
}

# Times one tool on one job: prints "median min max rss" or "failed".
measure() {
  local tool=$1 job=$2 file=$3 records=$4 cmd times="" rss=0 line i work
  work=$file
  if [ "$job" = SAVE ]; then work=$WORK/save-copy.tsv; fi
  cmd=$(command_of "$tool" "$job" "$work" "$records")
  for i in $(seq 0 "$RUNS"); do
    # A fresh copy, flushed first: its own write-back must not fall into
    # the timed run (where it would slow a tool that flushes what it saves).
    if [ "$job" = SAVE ]; then cp "$file" "$work" && sync "$work"; fi
    line=$(run_once "$cmd") || { echo failed; return; }
    [ "$i" = 0 ] && continue  # the warm-up
    times+="${line% *}"$'\n'
    local r=${line#* }
    [ "$r" -gt "$rss" ] && rss=$r
  done
  echo "$(printf '%s' "$times" | stats) $rss"
}

sec() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }

echo "# compare.sh: $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $RUNS runs after a warm-up"
"$PY" "$ROOT/bench/data/gen.py" 10 "$WORK/probe.tsv"
AVAILABLE=""
for t in $TOOLS; do
  if have "$t"; then AVAILABLE+=" $t"; else echo "# not available: $t"; fi
done
for n in $SIZES; do
  file=$WORK/data-$n.tsv
  [ -f "$file" ] || "$PY" "$ROOT/bench/data/gen.py" "$n" "$file"
  bytes=$(stat -c %s "$file")
  # The floor is timed before and after the jobs, and the ratios use the
  # faster of the two medians: a machine that is slower at one of the two
  # times (busy, or still writing back what the jobs saved) must not make
  # the floor look slower than the hardware is. The rows wait in ROWS.
  FLOOR_TIMES=""
  measure_floor "$file"
  read -r fbefore _ _ <<<"$(printf '%s' "$FLOOR_TIMES" | stats)"
  declare -A MED=()
  ROWS=()
  for job in $JOBS; do
    base=""
    for t in $AVAILABLE; do
      result=$(measure "$t" "$job" "$file" "$n")
      if [ "$result" = failed ]; then
        ROWS+=("$(printf '%-7s %-8s %9s   (%s)' "$job" "$t" failed "$(head -c 120 "$WORK/err" | tr '\n' ' ')")")
        continue
      fi
      read -r med min max rss <<<"$result"
      [ "$t" = lstore ] && base=$med
      MED[$job.$t]=$med
      ratio="-"
      [ -n "$base" ] && ratio=$(awk -v a="$med" -v b="$base" 'BEGIN { printf "%.2f", a / b }')
      ROWS+=("$(printf '%-7s %-8s %9s %9s %9s %10.1f %8s' "$job" "$t" "$(sec "$med")" "$(sec "$min")" \
        "$(sec "$max")" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio") $med")
      [ "$t" = lstore ] && [ "$job" = LOAD ] && LRSS=$rss
    done
  done
  before=$FLOOR_TIMES
  FLOOR_TIMES=""
  measure_floor "$file"
  read -r fafter _ _ <<<"$(printf '%s' "$FLOOR_TIMES" | stats)"
  read -r _ fmin fmax <<<"$(printf '%s%s' "$before" "$FLOOR_TIMES" | stats)"
  fmed=$((fbefore < fafter ? fbefore : fafter))
  echo
  echo "## $n records, $bytes bytes; floor $(sec "$fmed") s (median $(sec "$fbefore") before the" \
    "jobs, $(sec "$fafter") after; min $(sec "$fmin"), max $(sec "$fmax"))"
  printf '%-7s %-8s %9s %9s %9s %10s %8s %8s\n' job tool median min max "rss MiB" "/lstore" "/floor"
  for row in "${ROWS[@]}"; do
    case $row in
      *" failed   ("*) echo "$row" ;;
      *) printf '%s %8s\n' "${row% *}" "$(awk -v a="${row##* }" -v b="$fmed" 'BEGIN { printf "%.2f", a / b }')" ;;
    esac
  done
  # The targets, for lstore at this size.
  if [ -n "${MED[LOAD.lstore]:-}" ]; then
    echo "targets: LOAD $(awk -v a="${MED[LOAD.lstore]}" -v f="$fmed" 'BEGIN { printf "%.2f", a / f }') x floor (<= 2.5)," \
      "LOAD RSS $(awk -v r="${LRSS:-0}" -v b="$bytes" 'BEGIN { printf "%.2f", r * 1024 / b }') x file (<= 2)" \
      "${MED[SCAN.lstore]:+, SCAN $(awk -v a="${MED[SCAN.lstore]}" -v f="$fmed" 'BEGIN { printf "%.2f", a / f }') x floor (<= 5)}" \
      "${MED[FILTER.lstore]:+, FILTER-LOAD $(awk -v a="${MED[FILTER.lstore]}" -v l="${MED[LOAD.lstore]}" -v n="$n" 'BEGIN { printf "%.0f", (a - l) * 1000 / n }') ns/record (<= 100)}" \
      "${MED[SAVE.lstore]:+, SAVE $(awk -v a="${MED[SAVE.lstore]}" -v f="$fmed" 'BEGIN { printf "%.2f", a / f }') x floor (<= 3)}"
  fi
  unset MED
done
rm -f "$WORK/save-copy.tsv" "$WORK/save-copy.tsv.out" "$WORK"/data-*.tsv.out
