#!/usr/bin/env bash
# Peak memory of lstore against the size of its input: for each shape of
# file below, the peak RSS of a load (lstore count FILE) and of writing the
# whole table in every output format (lstore show FILE --format F, into
# /dev/null), beside the target: at most twice the file's size plus 16 bytes
# a row.
#
# Shapes: wide   a 100,000-column header and 2,000 one-field rows (short rows
#                that the grid pads to the header's width)
#         xlines 40 MB of "x" lines under an 8-column header
#         tabs   100 MB of TAB characters, in lines of 1,000 (a header of empty
#                names and records of empty cells)
#         bench  the 10^6-record benchmark file (bench/data/gen.py)
#
#   bench/memory.sh [--build DIR] [--shapes "wide xlines tabs bench"]
#                   [--jobs "count tsv json table csv markdown raw"] [--timeout SECONDS]
#
# --build    the Release build folder holding bin/lstore (default:
#            build-release; configured and built when missing)
# --timeout  a run longer than this is stopped and shown as "timeout"
#            (default 600)
# The files are generated once into DIR/bench/memory. Peak RSS comes from
# /usr/bin/time (Debian's time).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build-release
SHAPES="wide xlines tabs bench"
JOBS="count tsv json table csv markdown raw"
TIMEOUT=600
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$(realpath -m "$2"); shift ;;
    --shapes) SHAPES=$2; shift ;;
    --jobs) JOBS=$2; shift ;;
    --timeout) TIMEOUT=$2; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "memory.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

LSTORE=$BUILD/bin/lstore
if [ ! -x "$LSTORE" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    $(command -v ninja >/dev/null && echo -G Ninja) >/dev/null
  cmake --build "$BUILD" --target lstore lstpkg40
fi
[ -x /usr/bin/time ] || { echo "memory.sh: /usr/bin/time is missing (Debian's time)" >&2; exit 1; }
WORK=$BUILD/bench/memory
mkdir -p "$WORK"

# Writes the file of a shape (once) and prints its path.
file_of() {
  local shape=$1 file=$WORK/$1.tsv
  if [ ! -s "$file" ]; then
    case $shape in
      wide) python3 -c '
import sys
with open(sys.argv[1], "w") as f:
    f.write("\t".join("c%d" % i for i in range(100000)) + "\n")
    f.write("v\n" * 2000)' "$file.part" ;;
      xlines) python3 -c '
import sys
with open(sys.argv[1], "w") as f:
    f.write("a\tb\tc\td\te\tf\tg\th\n")
    f.write("x\n" * (20 * 1000 * 1000))' "$file.part" ;;
      tabs) python3 -c '
import sys
with open(sys.argv[1], "w") as f:
    f.write(("\t" * 1000 + "\n") * 100000)' "$file.part" ;;
      bench) python3 "$ROOT/bench/data/gen.py" 1000000 "$file.part" ;;
      *) echo "memory.sh: unknown shape $shape (wide xlines tabs bench)" >&2; exit 2 ;;
    esac
    mv "$file.part" "$file"
  fi
  echo "$file"
}

# The command line of a job on FILE.
command_of() {
  case $1 in
    count) echo "count" ;;
    tsv|json|table|csv|markdown|raw) echo "show --format $1" ;;
    *) echo "memory.sh: unknown job $1 (count tsv json table csv markdown raw)" >&2; exit 2 ;;
  esac
}

# Prints the peak RSS in KiB of lstore running ARGS on FILE, or "timeout" /
# "failed". Each run may map at most 16 times the file and 4 GiB, so that a
# shape that blows up fails instead of taking a shared machine's memory.
peak_of() {
  local file=$1; shift
  local limit=$(( $(stat -c %s "$file") * 16 / 1024 + 4 * 1024 * 1024 ))
  if (ulimit -v "$limit" && exec timeout "$TIMEOUT" /usr/bin/time -f %M -o "$WORK/rss" \
      "$LSTORE" "$@" "$file") >/dev/null 2>"$WORK/err"; then
    tail -n 1 "$WORK/rss"
  elif [ $? = 124 ]; then
    echo timeout
  else
    echo failed
  fi
}

printf '%-7s %10s %10s %10s %-6s %10s %7s\n' shape "file MB" rows "target MB" job "peak MB" "x file"
for shape in $SHAPES; do
  file=$(file_of "$shape")
  bytes=$(stat -c %s "$file")
  # Lines after the header (a last line without its line end counts too).
  rows=$(awk 'END { print (NR > 0 ? NR - 1 : 0) }' "$file")
  target=$(( (2 * bytes + 16 * rows) / 1024 ))
  for job in $JOBS; do
    # shellcheck disable=SC2046
    peak=$(peak_of "$file" $(command_of "$job"))
    awk -v shape="$shape" -v bytes="$bytes" -v rows="$rows" -v target="$target" -v job="$job" \
        -v peak="$peak" 'BEGIN {
      printf "%-7s %10.1f %10d %10.1f %-6s ", shape, bytes / 1048576, rows, target / 1024, job
      if (peak ~ /^[0-9]+$/)
        printf "%10.1f %7.2f%s\n", peak / 1024, peak * 1024 / bytes, (peak + 0 > target + 0) ? " over" : ""
      else
        printf "%10s\n", peak
    }'
  done
done
