#!/usr/bin/env bash
# Runs the same jobs on the same generated files through lstore and through
# the peers that are installed, in one run, and prints per job and size each
# tool's median wall time (min, max), its median CPU time, its peak RSS, its
# ratio to lstore and whether its output is the same as lstore's. Each run
# is one process started by bench/launch.cpp (no shell in the timed path),
# the tools taking turns run after run, after one warm-up run each.
#
# Jobs (every tool does the same; outputs and saved files are compared):
#   LOAD    read the whole table into memory, print its record count
#           (lstore count FILE)
#   SCAN    load, write the whole table as TSV to standard output (lstore
#           show --format tsv; DuckDB COPY TO '/dev/stdout', sqlite3 .mode
#           tabs, pandas to_csv, Miller --tsv cat)
#   FILTER  load, count the records whose city is Rome (lstore count
#           --filter); DuckDB also straight from the file (duckdb-file)
#   SAVE    load, change the middle record's city, write the table back
#           safely: the new text flushed beside the file and renamed over it
#           (lstore shell; a peer writes a temporary file, which the launcher
#           flushes and renames, the folder flushed after)
#   FREQ    count the records of each city, with their percentage, the most
#           frequent first (lstore freq --fields city; DuckDB GROUP BY over
#           read_csv, Miller count-distinct, pandas value_counts), written
#           as lstore writes them
#   GROUP   count, sum and mean of age by city (lstore group --types
#           age=Integer; DuckDB GROUP BY over read_csv, Miller stats1,
#           pandas groupby), written as lstore writes them
#   STATS   every column's statistics (lstore stats --infer-types; DuckDB
#           SUMMARIZE over read_csv, Miller summary, pandas describe); each
#           tool writes its own figures, so no output is compared
#           (sqlite3 and Python's csv module take no part in these three)
#   SORT    the whole table as TSV in the order of a text field, name, equal
#           names in the file's order (lstore show --sort name; DuckDB ORDER BY
#           name, id over read_csv; GNU sort -s -k2,2 in the C locale below
#           the header line, CR taken off by tr; Miller sort -f)
#   SORTNUM the same by a numeric field, score (lstore --types score=Float;
#           DuckDB ORDER BY score::DOUBLE, id; sort -s -n; Miller sort -nf)
#   SORTCI  by name without regard to case (lstore --case-insensitive;
#           DuckDB ORDER BY upper(name), id; sort -s -f; Miller sort -c)
#   SORTNAT by date's numbers as numbers (lstore --sort-natural; sort -s -V;
#           Miller sort -t; DuckDB has no natural order and takes no part)
#           (the sort jobs are lstore's, DuckDB's, GNU sort's and Miller's)
# Jobs straight from the file, without a table (run only when asked for
# with --jobs): lstore streams (--stream), lstore-table is the same job on
# the loaded table, duckdb-file DuckDB's query of the file; no other peer.
#   STREAM        count the records whose city is Rome
#   STREAM-TYPED  count the records whose age (an Integer) is above 50
#   STREAM-SHOW   the whole table as TSV on standard output
# Floors, timed before and after each size's jobs (the ratios use the faster
# median): the read floor, one thread reading the file and counting TABs and
# line ends (bench/floor.cpp), and the write floor, dd conv=fsync of the
# same bytes and a rename over a file of the same size. Beside them the
# output floor, the file's bytes written to standard output in 1 MiB blocks
# (bench/floor.cpp --out): what handing a SCAN's text to the launcher costs
# any tool, whatever made it.
#
#   bench/compare.sh [--install] [--build DIR] [--data DIR]
#                    [--sizes "10000 100000 1000000 10000000"] [--runs N]
#                    [--jobs "LOAD SCAN FILTER SAVE"] [--tools "..."]
#                    [--threads N] [--cores LIST] [--memory-cap SIZE] [--cold]
#
# The analysis jobs at 10^6 and 10^7 records, on all cores and on one side
# by side (each tool also as TOOL@0, pinned to CPU 0):
#   bench/compare.sh --sizes "1000000 10000000" --jobs "LOAD FREQ GROUP STATS" \
#     --tools "lstore duckdb miller pandas lstore@0 duckdb@0 miller@0 pandas@0"
# The sort jobs at 10^6 and 10^7 records:
#   bench/compare.sh --sizes "1000000 10000000" --jobs "SORT SORTNUM SORTCI SORTNAT" \
#     --tools "lstore duckdb sort miller"
#
# The jobs straight from the file at 10^7 records, on all CPUs, on one and
# on two side by side; then the 10^8-record file (about 9 GB: check the
# disk first, delete it from --data afterwards) under a 1 GiB cap, from the
# page cache and from the disk:
#   bench/compare.sh --sizes 1e7 --jobs "STREAM STREAM-TYPED STREAM-SHOW" \
#     --tools "lstore duckdb lstore@0 duckdb@0 lstore@0,1 duckdb@0,1"
#   bench/compare.sh --sizes 1e8 --jobs STREAM --tools "lstore duckdb" --memory-cap 1G
#   bench/compare.sh --sizes 1e8 --jobs STREAM --tools "lstore duckdb" --memory-cap 1G --cold
#
# --install  installs the peers first: Debian's python3-pandas, sqlite3 and
#            miller, node and npm when missing (the ones present are used:
#            Debian's npm conflicts with NodeSource's node), and DuckDB's
#            node package at the version of bench/peers/package-lock.json
#            (npm ci into DIR/bench/compare/node, never into the source tree).
# --build    the Release build folder holding bin/lstore, bin/lst_floor and
#            bin/lst_launch (default: build-release; built when missing).
# --data     where the generated files are kept (default
#            ${XDG_CACHE_HOME:-~/.cache}/lstpkg/bench): each size is
#            generated once per version of bench/data/gen.py, and read into
#            the page cache before each job's runs.
# --tools    of: lstore duckdb sqlite3 pandas miller pycsv (Python's csv
#            module, not run unless named) sort (GNU sort, the sort jobs
#            only, not run unless named); default all but pycsv and sort. TOOL@LIST
#            runs the tool pinned to the CPUs of LIST, beside the others
#            (its ratios are to lstore@LIST).
# --runs     timed runs after the warm-up (default 7).
# --threads  lstore (LST_THREADS), DuckDB (SET threads) and Miller
#            (GOMAXPROCS) use N threads; pandas and sqlite3 use one anyway.
# --cores    every run, floors included, is pinned to the CPUs of LIST
#            ("0", "0,1", "0-3"); DuckDB is then told the number of CPUs
#            (it does not read the affinity mask itself) unless --threads.
# --memory-cap  lstore's runs (both of its tools) under prlimit --as=SIZE
#            (bytes, or with K, M, G), a cap on the address space, which
#            needs no systemd (systemd-run -p MemoryMax does).
# --cold     the file's pages dropped from the page cache before every run,
#            floors included (lst_launch --evict): the file read from the
#            disk.
# --sizes    takes 1e7 for 10000000.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-release
DATA=${XDG_CACHE_HOME:-$HOME/.cache}/lstpkg/bench
SIZES="10000 100000 1000000 10000000"
RUNS=7
JOBS="LOAD SCAN FILTER SAVE"
TOOLS="lstore duckdb sqlite3 pandas miller"
THREADS=""
CORES=""
INSTALL=0
MEMORY_CAP=""
COLD=0
while [ $# -gt 0 ]; do
  case $1 in
    --install) INSTALL=1 ;;
    --build) BUILD=$(realpath -m "$2"); shift ;;
    --data) DATA=$(realpath -m "$2"); shift ;;
    --sizes) SIZES=$2; shift ;;
    --runs) RUNS=$2; shift ;;
    --jobs) JOBS=$2; shift ;;
    --tools) TOOLS=$2; shift ;;
    --threads) THREADS=$2; shift ;;
    --cores) CORES=$2; shift ;;
    --memory-cap) MEMORY_CAP=$2; shift ;;
    --cold) COLD=1 ;;
    -h|--help) sed -n '2,106p' "$0"; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --runs must be a number of at least 1" >&2; exit 2; }
[ -z "$THREADS" ] || [[ $THREADS =~ ^[1-9][0-9]*$ ]] ||
  { echo "compare.sh: --threads must be a number of at least 1" >&2; exit 2; }
[ -z "$CORES" ] || [[ $CORES =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
  { echo "compare.sh: --cores wants a CPU list such as 0 or 0,1 or 0-3" >&2; exit 2; }
for job in $JOBS; do
  case $job in LOAD|SCAN|FILTER|SAVE|FREQ|GROUP|STATS|SORT|SORTNUM|SORTCI|SORTNAT|STREAM|STREAM-TYPED|STREAM-SHOW) ;;
    *) echo "compare.sh: unknown job $job" >&2; exit 2 ;;
  esac
done
# 1e7 for 10000000.
sizes=""
for n in $SIZES; do
  if [[ $n =~ ^1e([0-9]+)$ ]]; then n=1$(printf '%0*d' "${BASH_REMATCH[1]}" 0); fi
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --sizes wants numbers of records: $n" >&2; exit 2; }
  sizes+=" $n"
done
SIZES=$sizes
[ -z "$MEMORY_CAP" ] || [[ $MEMORY_CAP =~ ^[1-9][0-9]*[KMG]?$ ]] ||
  { echo "compare.sh: --memory-cap wants a size such as 1G" >&2; exit 2; }
for t in $TOOLS; do
  case ${t%%@*} in lstore|duckdb|sqlite3|pandas|miller|pycsv|sort) ;;
    *) echo "compare.sh: unknown tool $t (lstore duckdb sqlite3 pandas miller pycsv sort)" >&2; exit 2 ;;
  esac
  [[ $t != *@* ]] || [[ ${t#*@} =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
    { echo "compare.sh: $t wants a CPU list after @, such as 0 or 0,1" >&2; exit 2; }
done

NODE_DIR=$BUILD/bench/compare/node
mkdir -p "$BUILD/bench/compare" "$DATA"
# This run's own files (scripts, copies, errors), so that runs at the same
# time (say, with different --cores) do not take each other's.
WORK=$(mktemp -d "$BUILD/bench/compare/run.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

if [ "$INSTALL" = 1 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  packages="python3-pandas sqlite3 miller"
  # NodeSource's nodejs carries its own npm, which Debian's npm package
  # conflicts with: install node and npm only where they are missing.
  command -v node >/dev/null || packages+=" nodejs"
  command -v npm >/dev/null || packages+=" npm"
  $sudo apt-get update
  # shellcheck disable=SC2086
  $sudo apt-get install -y $packages
  mkdir -p "$NODE_DIR"
  cp "$ROOT/bench/peers/package.json" "$ROOT/bench/peers/package-lock.json" "$NODE_DIR/"
  (cd "$NODE_DIR" && npm ci --no-audit --no-fund)
fi

LSTORE=$BUILD/bin/lstore
FLOOR=$BUILD/bin/lst_floor
LAUNCH=$BUILD/bin/lst_launch
if [ ! -x "$LSTORE" ] || [ ! -x "$FLOOR" ] || [ ! -x "$LAUNCH" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    $(command -v ninja >/dev/null && echo -G Ninja) >/dev/null
  cmake --build "$BUILD" --target lstore lstpkg40 floor launch
fi

# The Python that has pandas (Debian's).
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)
PEERS=$ROOT/bench/peers

have() {
  case ${1%%@*} in
    lstore) [ -x "$LSTORE" ] ;;
    duckdb) [ -d "$NODE_DIR/node_modules/@duckdb/node-api" ] && command -v node >/dev/null ;;
    sqlite3) command -v sqlite3 >/dev/null ;;
    pandas) "$PY" -c 'import pandas' 2>/dev/null ;;
    pycsv) "$PY" -c 'import csv' 2>/dev/null ;;
    miller) command -v mlr >/dev/null ;;
    sort) command -v sort >/dev/null && command -v tr >/dev/null ;;
  esac
}

version_of() {
  case ${1%%@*} in
    lstore) echo "lstore $(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo '?')" ;;
    duckdb) echo "DuckDB node-api $(node -p "require('$NODE_DIR/node_modules/@duckdb/node-api/package.json').version")," \
      "node $(node --version)" ;;
    sqlite3) echo "sqlite3 $(sqlite3 --version | cut -d' ' -f1)" ;;
    pandas) echo "pandas $("$PY" -c 'import pandas; print(pandas.__version__)'), $("$PY" --version)" ;;
    pycsv) echo "csv module of $("$PY" --version)" ;;
    miller) mlr --version ;;
    sort) sort --version | head -n1 ;;
  esac
}

# How many CPUs a list such as 0,2-3 names.
cpus_in() {
  local n=0 part
  IFS=, read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
# The CPUs a tool runs on: those of its @LIST, else --cores (empty: all).
cores_of() {
  if [[ $1 == *@* ]]; then echo "${1#*@}"; else echo "$CORES"; fi
}
# The threads DuckDB is told to use for a tool: --threads, else the CPUs it
# is pinned to (DuckDB does not read the affinity mask itself), else its own
# choice (0).
duck_threads() {
  local cores
  cores=$(cores_of "$1")
  if [ -n "$THREADS" ]; then echo "$THREADS"
  elif [ -n "$cores" ]; then cpus_in "$cores"
  else echo 0
  fi
}
# SIZE (digits and K, M or G) in bytes.
bytes_of() {
  local n=${1%[KMG]}
  case $1 in
    *K) echo $((n * 1024)) ;;
    *M) echo $((n * 1024 * 1024)) ;;
    *G) echo $((n * 1024 * 1024 * 1024)) ;;
    *) echo "$n" ;;
  esac
}
# The tools that run `job`: the jobs straight from the file run lstore's
# stream, its table path (lstore-table) and DuckDB's query of the file only,
# each as given (TOOL@LIST too).
tools_of() {
  local job=$1 t tools=""
  case $job in
    STREAM*)
      for t in $AVAILABLE; do
        local suffix=""
        [[ $t != *@* ]] || suffix=@${t#*@}
        case ${t%%@*} in
          lstore) tools+=" lstore$suffix lstore-table$suffix" ;;
          duckdb) tools+=" duckdb-file$suffix" ;;
        esac
      done ;;
    FILTER)
      tools=$AVAILABLE
      [[ " $AVAILABLE " == *" duckdb "* ]] && tools+=" duckdb-file" ;;
    *) tools=$AVAILABLE ;;
  esac
  echo "$tools"
}
# The jobs a tool takes part in.
runs_job() {
  case $2 in
    FREQ|GROUP|STATS) case ${1%%@*} in sqlite3|pycsv|sort) return 1 ;; esac ;;
    SORTNAT) case ${1%%@*} in lstore|sort|miller) ;; *) return 1 ;; esac ;;
    SORT*) case ${1%%@*} in lstore|duckdb|sort|miller) ;; *) return 1 ;; esac ;;
    *) [ "${1%%@*}" != sort ] || return 1 ;;
  esac
  return 0
}

# The command of one job of one tool, into CMD (an array, run without a
# shell), with its environment (ENVS, given to the launcher, which passes it
# on), its standard input (IN) and the finishing step of a SAVE (FINISH: the
# launcher's options). `work` is the file the job reads (a SAVE's own copy),
# `tmp` where a peer's SAVE writes.
set_command() {
  local variant=$1 job=$2 work=$3 records=$4 tmp=$5 mid=$(($4 / 2))
  local tool=${1%%@*}
  IN=/dev/null
  ENVS=()
  FINISH=()
  RUN_CORES=$(cores_of "$variant")
  [ "$job" = SAVE ] && [ "$tool" != lstore ] && FINISH=(--finish "$tmp" "$work")
  case $tool in
    floor) CMD=("$FLOOR" "$work") ;;
    out-floor) CMD=("$FLOOR" --out "$work") ;;
    write-floor)
      CMD=(dd "if=$DATAFILE" "of=$tmp" bs=1M conv=fsync status=none)
      FINISH=(--rename "$tmp" "$work") ;;
    lstore|lstore-table)
      [ -z "$THREADS" ] || ENVS=("LST_THREADS=$THREADS")
      CMD=()
      # prlimit sets the cap on itself and runs lstore in its own process.
      [ -z "$MEMORY_CAP" ] || CMD=(prlimit "--as=$(bytes_of "$MEMORY_CAP")" --)
      CMD+=("$LSTORE")
      local stream=()
      [ "$tool" = lstore ] && stream=(--stream)
      case $job in
        LOAD) CMD+=(count "$work") ;;
        SCAN) CMD+=(show "$work" --format tsv) ;;
        FILTER) CMD+=(count "$work" --filter "city = 'Rome'") ;;
        SAVE) CMD+=(shell "$work"); IN=$WORK/save-script ;;
        FREQ) CMD+=(freq "$work" --fields city --format tsv) ;;
        GROUP) CMD+=(group "$work" --by city --agg count,sum:age,mean:age --types age=Integer
          --format tsv) ;;
        STATS) CMD+=(stats "$work" --infer-types --format tsv) ;;
        SORT) CMD+=(show "$work" --sort name --format tsv) ;;
        SORTNUM) CMD+=(--types score=Float show "$work" --sort score --format tsv) ;;
        SORTCI) CMD+=(show "$work" --sort name --case-insensitive --format tsv) ;;
        SORTNAT) CMD+=(show "$work" --sort date --sort-natural --format tsv) ;;
        STREAM) CMD+=(count "$work" "${stream[@]}" --filter "city = 'Rome'") ;;
        STREAM-TYPED) CMD+=(--types age=Integer count "$work" "${stream[@]}" --filter "age > 50") ;;
        STREAM-SHOW) CMD+=(show "$work" "${stream[@]}" --format tsv) ;;
      esac ;;
    sort)
      # The header stays first; the data's CR LF leave as LF, as every
      # other tool writes them.
      local keys
      case $job in
        SORT) keys="-k2,2" ;;
        SORTNUM) keys="-n -k6,6" ;;
        SORTCI) keys="-f -k2,2" ;;
        SORTNAT) keys="-V -k7,7" ;;
      esac
      CMD=(bash -c "{ head -n 1 \"\$1\"; tail -n +2 \"\$1\" | LC_ALL=C sort -s -t \$'\\t' $keys; } | tr -d '\\r'"
        sort-job "$work") ;;
    duckdb|duckdb-file)
      local j=$job
      if [ "$tool" = duckdb-file ]; then
        case $job in
          STREAM-TYPED) j=FILE-FILTER-TYPED ;;
          STREAM-SHOW) j=FILE-SCAN ;;
          *) j=FILE-FILTER ;;
        esac
      fi
      ENVS=("NODE_PATH=$NODE_DIR/node_modules")
      CMD=(node "$PEERS/duckdb_job.js" "$j" "$work" "$tmp" "$(duck_threads "$variant")") ;;
    pandas) CMD=("$PY" "$PEERS/pandas_job.py" "$job" "$work" "$tmp") ;;
    pycsv) CMD=("$PY" "$PEERS/csv_job.py" "$job" "$work" "$tmp") ;;
    sqlite3)
      CMD=(sqlite3 :memory: -cmd '.mode tabs' -cmd ".import '$work' t")
      case $job in
        LOAD) CMD+=('SELECT count(*) FROM t') ;;
        SCAN) CMD+=(-cmd '.headers on' 'SELECT * FROM t') ;;
        FILTER) CMD+=("SELECT count(*) FROM t WHERE city = 'Rome'") ;;
        SAVE) CMD+=(-cmd "UPDATE t SET city = 'Paris' WHERE rowid = $mid" -cmd '.headers on'
          -cmd '.separator "\t" "\r\n"' -cmd ".once '$tmp'" 'SELECT * FROM t') ;;
      esac ;;
    miller)
      [ -z "$THREADS" ] || ENVS=("GOMAXPROCS=$THREADS")
      CMD=(mlr)
      case $job in
        LOAD) CMD+=(--itsv --onidx tac then count "$work") ;;
        SCAN) CMD+=(--tsv cat "$work") ;;
        FILTER) CMD+=(--itsv --onidx filter '$city == "Rome"' then count "$work") ;;
        SAVE) CMD+=(--tsv --ors crlf put "NR == $mid {\$city = \"Paris\"}" then tee "$tmp" then nothing "$work") ;;
        FREQ) CMD+=(--itsv --otsv count-distinct -f city then fraction -f count
          then put '$percent = fmtnum($count_fraction * 100, "%.2lf"); unset $count_fraction'
          then sort -nr count -f city "$work") ;;
        GROUP) CMD+=(--itsv --otsv stats1 -a count,sum,mean -f age -g city then sort -f city
          then rename age_count,count,age_sum,sum:age,age_mean,mean:age "$work") ;;
        STATS) CMD+=(--itsv --otsv summary "$work") ;;
        SORT) CMD+=(--tsv sort -f name "$work") ;;
        SORTNUM) CMD+=(--tsv sort -nf score "$work") ;;
        SORTCI) CMD+=(--tsv sort -c name "$work") ;;
        SORTNAT) CMD+=(--tsv sort -t date "$work") ;;
      esac ;;
  esac
}

# Runs CMD once through the launcher: RESULT gets "wall cpu user sys rss
# bytes hash"; fails when the run fails (its standard error in $WORK/err).
run_once() {
  local cores=()
  [ -z "${RUN_CORES:-$CORES}" ] || cores=(--cores "${RUN_CORES:-$CORES}")
  RESULT=$(env "${ENVS[@]}" "$LAUNCH" --stdin "$IN" --stderr "$WORK/err" "${cores[@]}" "${FINISH[@]}" \
    -- "${CMD[@]}") || return 1
}

# Before each run: a SAVE starts from a fresh copy of the file, flushed,
# so that writing the copy back to the disk does not fall into the run.
prepare() {
  local job=$1 work=$2 tmp=$3
  rm -f "$tmp"
  if [ "$job" = SAVE ]; then cp "$DATAFILE" "$work" && sync "$work"; fi
  if [ "$COLD" = 1 ]; then "$LAUNCH" --evict "$work" >/dev/null; fi
}

# median min max of the numbers on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d %d %d\n", m, v[1], v[NR] }'
}
median() { stats | cut -d' ' -f1; }
sec() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# Times the floors: appends the runs (wall microseconds, one a line) to
# READ_TIMES, WRITE_TIMES and OUT_TIMES.
measure_floors() {
  local i
  for i in $(seq 0 "$RUNS"); do
    for tool in floor write-floor out-floor; do
      local work=$DATAFILE
      [ "$tool" = write-floor ] && { work=$WORK/floor-target.tsv; cp "$DATAFILE" "$work"; sync "$work"; }
      [ "$COLD" = 1 ] && [ "$tool" != write-floor ] && "$LAUNCH" --evict "$work" >/dev/null
      set_command "$tool" LOAD "$work" 0 "$WORK/floor-tmp.tsv"
      run_once || { echo "compare.sh: the $tool failed: $(head -c 200 "$WORK/err")" >&2; exit 1; }
      [ "$i" = 0 ] && continue
      case $tool in
        floor) READ_TIMES+="${RESULT%% *}"$'\n' ;;
        write-floor) WRITE_TIMES+="${RESULT%% *}"$'\n' ;;
        out-floor) OUT_TIMES+="${RESULT%% *}"$'\n' ;;
      esac
    done
  done
  rm -f "$WORK/floor-target.tsv" "$WORK/floor-tmp.tsv"
}

# Runs one job of every available tool RUNS + 1 times, taking turns; keeps
# per job.tool the wall and CPU times (WALL, CPU: one a line), the peak RSS
# (RSS), the output hash (HASH; of the saved file for a SAVE) or "failed"
# with the error (FAIL).
measure_job() {
  local job=$1 records=$2 tools=$3 i t key work tmp
  for i in $(seq 0 "$RUNS"); do
    for t in $tools; do
      key=$job.$t
      runs_job "$t" "$job" || continue
      [ -n "${FAIL[$key]:-}" ] && continue
      work=$DATAFILE tmp=$WORK/save-tmp.tsv
      [ "$job" = SAVE ] && work=$WORK/save-copy.tsv
      prepare "$job" "$work" "$tmp"
      set_command "$t" "$job" "$work" "$records" "$tmp"
      if ! run_once; then
        FAIL[$key]=$(head -c 160 "$WORK/err" | tr '\n' ' ')
        continue
      fi
      read -r wall cpu _ _ rss _ hash <<<"$RESULT"
      [ "$job" = SAVE ] && hash=$("$LAUNCH" --hash "$work" | cut -d' ' -f2)
      HASH[$key]=$hash
      [ "$i" = 0 ] && continue  # the warm-up
      WALL[$key]+="$wall"$'\n'
      CPU[$key]+="$cpu"$'\n'
      [ "${RSS[$key]:-0}" -ge "$rss" ] || RSS[$key]=$rss
    done
  done
}

MACHINE="$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(uname -r)"
echo "# compare.sh: $(date -u +%Y-%m-%dT%H:%M:%SZ), $MACHINE, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# $RUNS runs after a warm-up; threads: ${THREADS:-as each tool chooses}; cores: ${CORES:-all}" \
  "${MEMORY_CAP:+; lstore under prlimit --as=$MEMORY_CAP}$([ "$COLD" = 1 ] && echo '; every run from the disk')"
AVAILABLE=""
for t in $TOOLS; do
  if have "$t"; then
    AVAILABLE+=" $t"
    echo "# $(version_of "$t")"
  else
    echo "# not available: $t"
  fi
done
printf 'recno %s\nedit\nset city Paris\npost\n' 0 >"$WORK/save-script"
GEN_ID=$(sha256sum "$ROOT/bench/data/gen.py" | cut -c1-12)

for n in $SIZES; do
  DATAFILE=$DATA/data-$GEN_ID-$n.tsv
  if [ ! -s "$DATAFILE" ]; then
    "$PY" "$ROOT/bench/data/gen.py" "$n" "$DATAFILE.part" && mv "$DATAFILE.part" "$DATAFILE"
  fi
  bytes=$(stat -c %s "$DATAFILE")
  printf 'recno %s\nedit\nset city Paris\npost\n' $((n / 2)) >"$WORK/save-script"
  read -r cached_before cached <<<"$("$LAUNCH" --cache "$DATAFILE")"
  declare -A WALL=() CPU=() RSS=() HASH=() FAIL=()
  READ_TIMES="" WRITE_TIMES="" OUT_TIMES=""
  measure_floors
  read_before=$(printf '%s' "$READ_TIMES" | median)
  write_before=$(printf '%s' "$WRITE_TIMES" | median)
  out_before=$(printf '%s' "$OUT_TIMES" | median)
  for job in $JOBS; do
    [ "$COLD" = 1 ] || "$LAUNCH" --cache "$DATAFILE" >/dev/null
    measure_job "$job" "$n" "$(tools_of "$job")"
  done
  all_read=$READ_TIMES
  READ_TIMES="" WRITE_TIMES="" OUT_TIMES=""
  measure_floors
  read_after=$(printf '%s' "$READ_TIMES" | median)
  write_after=$(printf '%s' "$WRITE_TIMES" | median)
  out_after=$(printf '%s' "$OUT_TIMES" | median)
  read_floor=$((read_before < read_after ? read_before : read_after))
  write_floor=$((write_before < write_after ? write_before : write_after))
  out_floor=$((out_before < out_after ? out_before : out_after))

  echo
  echo "## $n records, $bytes bytes ($cached_before % in the page cache before the pass, $cached % after reading it)"
  read -r _ read_min read_max <<<"$(printf '%s%s' "$all_read" "$READ_TIMES" | stats)"
  echo "read floor $(sec "$read_floor") s (median $(sec "$read_before") before the jobs, $(sec "$read_after") after;" \
    "min $(sec "$read_min"), max $(sec "$read_max")), write floor $(sec "$write_floor") s" \
    "(dd conv=fsync and a rename; $(sec "$write_before") before, $(sec "$write_after") after)," \
    "output floor $(sec "$out_floor") s (the file written to the launcher; $(sec "$out_before") before," \
    "$(sec "$out_after") after)"
  printf '%-8s %-12s %8s %8s %8s %8s %9s %8s %8s %5s\n' job tool "wall s" "min s" "max s" "cpu s" "rss MiB" "/lstore" "/floor" same
  declare -A MED=()
  for job in $JOBS; do
    for t in $(tools_of "$job"); do
      key=$job.$t
      if [ -n "${FAIL[$key]:-}" ]; then
        printf '%-8s %-12s %8s   (%s)\n' "$job" "$t" failed "${FAIL[$key]}"
        continue
      fi
      [ -n "${WALL[$key]:-}" ] || continue
      read -r med min max <<<"$(printf '%s' "${WALL[$key]}" | stats)"
      cpu=$(printf '%s' "${CPU[$key]}" | median)
      MED[$key]=$med
      # A pinned tool is measured against lstore pinned alike.
      ref=lstore
      [[ $t != *@* ]] || ref=lstore@${t#*@}
      same="-"
      if [ "${t%%@*}" != lstore ] && [ "$job" != STATS ] && [ -n "${HASH[$job.$ref]:-}" ]; then
        if [ "${HASH[$key]}" = "${HASH[$job.$ref]}" ]; then same=yes; else same=NO; fi
      fi
      printf '%-8s %-12s %8s %8s %8s %8s %9.1f %8s %8s %5s\n' "$job" "$t" "$(sec "$med")" "$(sec "$min")" \
        "$(sec "$max")" "$(sec "$cpu")" "$(awk -v k="${RSS[$key]}" 'BEGIN { print k / 1024 }')" \
        "$(ratio "$med" "${MED[$job.$ref]:-0}")" "$(ratio "$med" "$read_floor")" "$same"
    done
  done

  # lstore's targets at this size, and its lead over the nearest peer per job.
  L() { echo "${MED[$1.lstore]:-}"; }
  echo "targets:"
  if [ -n "$(L LOAD)" ]; then
    echo "  LOAD $(ratio "$(L LOAD)" "$read_floor") x the read floor (<= 1.5 at 10^7)"
    echo "  LOAD peak RSS $(awk -v r="${RSS[LOAD.lstore]}" -v b="$bytes" 'BEGIN { printf "%.2f", r * 1024 / b }') x the file" \
      "(<= 1.5 at 10^6 and 10^7, <= 2 at 10^5)"
  fi
  [ -n "$(L SCAN)" ] && [ -n "$(L LOAD)" ] && echo "  SCAN $(ratio "$(L SCAN)" "$(L LOAD)") x LOAD (<= 2 at 10^6 and 10^7);" \
    "SCAN - LOAD $(ratio $(($(L SCAN) - $(L LOAD))) "$out_floor") x the output floor"
  [ -n "$(L SCAN)" ] && [ -n "${MED[SCAN.duckdb]:-}" ] &&
    echo "  DuckDB's SCAN $(ratio "${MED[SCAN.duckdb]}" "$(L SCAN)") x lstore's (>= 3 at 10^7)"
  [ -n "$(L FILTER)" ] && [ -n "$(L LOAD)" ] &&
    echo "  FILTER's own cost (FILTER - LOAD) $(awk -v a="$(L FILTER)" -v l="$(L LOAD)" -v n="$n" \
      'BEGIN { printf "%.0f", (a - l) * 1000 / n }') ns a record (<= 20 at 10^6)"
  [ -n "$(L FILTER)" ] && [ -n "${MED[FILTER.duckdb-file]:-}" ] &&
    echo "  DuckDB's FILTER from the file $(ratio "${MED[FILTER.duckdb-file]}" "$(L FILTER)") x lstore's (> 1 at 10^7)"
  [ -n "$(L SAVE)" ] && [ -n "$(L LOAD)" ] &&
    echo "  SAVE $(ratio "$(L SAVE)" $(($(L LOAD) + write_floor))) x (LOAD + the write floor) (<= 1.2)"
  [ -n "$(L FREQ)" ] && [ -n "$(L LOAD)" ] &&
    echo "  FREQ $(ratio "$(L FREQ)" "$(L LOAD)") x LOAD (<= 1.5 at 10^7)"
  # The jobs straight from the file, per lstore variant: against DuckDB's
  # query of the file and lstore's own table path, the spread of the runs,
  # the memory, the speed.
  spread() { printf '%s' "${WALL[$1]:-}" | stats | awk '{ if ($2 > 0) printf "%.2f", $3 / $2; else printf "-" }'; }
  for lv in $AVAILABLE; do
    [ "${lv%%@*}" = lstore ] || continue
    suffix=""
    [[ $lv != *@* ]] || suffix=@${lv#*@}
    for job in STREAM STREAM-TYPED STREAM-SHOW; do
      l=${MED[$job.$lv]:-}
      [ -n "$l" ] || continue
      d=${MED[$job.duckdb-file$suffix]:-}
      t=${MED[$job.lstore-table$suffix]:-}
      echo "  $job${suffix:+ (on CPUs ${suffix#@})}: DuckDB's query of the file ${d:+$(ratio "$d" "$l")} x lstore's" \
        "stream (>= 2 at 10^7 but STREAM-SHOW), lstore's table path ${t:+$(ratio "$t" "$l")} x (> 1);" \
        "spread (max / min) lstore $(spread "$job.$lv"), DuckDB $(spread "$job.duckdb-file$suffix") (lstore's <= DuckDB's);" \
        "peak RSS $(awk -v k="${RSS[$job.$lv]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB (<= 64 + the longest record);" \
        "$(awk -v b="$bytes" -v u="$l" 'BEGIN { printf "%.2f", b / u / 1000 }') GB/s"
    done
    [ -n "${MED[STREAM-SHOW.$lv]:-}" ] &&
      echo "  STREAM-SHOW${suffix:+ (on CPUs ${suffix#@})} $(ratio "${MED[STREAM-SHOW.$lv]}" $((read_floor + out_floor)))" \
        "x (the read floor + the output floor) (<= 1.3 at 10^7)"
  done
  # Per lstore variant (all CPUs, and each @LIST), against the peers run
  # alike.
  for lv in $AVAILABLE; do
    [ "${lv%%@*}" = lstore ] || continue
    suffix=""
    [[ $lv != *@* ]] || suffix=@${lv#*@}
    line="  the nearest peer's time / lstore's${suffix:+ (on CPUs ${suffix#@})}:"
    for job in $JOBS; do
      [ -n "${MED[$job.$lv]:-}" ] || continue
      best="" bestt=""
      for t in $AVAILABLE duckdb-file; do
        [ "${t%%@*}" = lstore ] && continue
        if [ -n "$suffix" ]; then [[ $t == *"$suffix" ]] || continue; else [[ $t != *@* ]] || continue; fi
        m=${MED[$job.$t]:-}
        [ -n "$m" ] || continue
        if [ -z "$best" ] || [ "$m" -lt "$best" ]; then best=$m bestt=$t; fi
      done
      [ -n "$best" ] && line+=" $job $(ratio "$best" "${MED[$job.$lv]}") ($bestt);"
    done
    echo "${line%;} (> 1)"
  done
  unset MED WALL CPU RSS HASH FAIL
done
